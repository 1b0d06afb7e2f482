#include "proof/probe_addresses.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/failure.h"

namespace hostwick {
namespace {

[[noreturn]] void ThrowCancelled() {
  throw Failure(kCancelled, "The check of the addresses was cancelled.");
}

}  // namespace

ProbingStep::ProbingStep(AddressProber& prober, Clock& clock, BackgroundWork& work,
                         const ProbePolicy& policy)
    : prober_(prober),
      clock_(clock),
      policy_(policy),
      begun_(clock.Now()),
      deadline_(begun_ + policy.step_limit),
      warm_up_(clock, work),
      probes_(clock, work) {
  // Alone, before any probe: certificate verification in parallel from cold is slow and has
  // crashed Wine's TLS library. A system with no thread to spare leaves the probes to warm up.
  try {
    warm_up_.Start(1, [&prober, limit = policy.probe_limit](const StopToken& stop,
                                                            const FanOut<WarmedUp>::Report& report) {
      try {
        prober.WarmUp(limit, stop);
      } catch (...) {
        // Only a warm-up: the probes verify anyway.
      }
      report(0, WarmedUp{});
    });
  } catch (const Failure&) {
  }
}

std::size_t ProbingStep::Probe(const std::vector<ProbeTarget>& targets, const StopToken& stop) {
  if (!warmed_) {
    const Clock::Ticks warm_up_bound = std::min(deadline_, begun_ + policy_.probe_limit);
    if (warm_up_.Wait(warm_up_bound, stop) == WaitEnd::kStopped) ThrowCancelled();
    warmed_ = true;
  }
  if (stop.StopRequested()) ThrowCancelled();
  const std::size_t first = slots_.size();
  slots_.resize(first + targets.size());
  const Clock::Ticks now = clock_.Now();
  if (now >= deadline_ || targets.empty()) return first;
  // No probe runs past the step's end: its outcome could not count.
  const auto limit = std::min(
      policy_.probe_limit, std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - now));
  auto requests = std::make_shared<std::vector<ProbeRequest>>();
  requests->reserve(targets.size());
  for (const ProbeTarget& target : targets) {
    requests->push_back(ProbeRequest{target.host, target.address, limit});
  }
  std::size_t slot = 0;
  try {
    slot = probes_.Start(targets.size(), [&prober = prober_, requests](
                                             const StopToken& probe_stop,
                                             const FanOut<ProbeOutcome>::Report& report) {
      try {
        prober.ProbeAll(*requests, probe_stop, report);
      } catch (...) {
        // The prober promises not to throw; should it, the probes without an outcome failed.
        for (std::size_t i = 0; i < requests->size(); ++i) {
          report(i, ProbeOutcome{std::nullopt, NetFault::kOther, 0});
        }
      }
    });
  } catch (const Failure&) {
    return first;  // no thread to run the batch on: it never started
  }
  for (std::size_t i = 0; i < targets.size(); ++i) slots_[first + i] = slot + i;
  return first;
}

std::vector<std::optional<ProbeOutcome>> ProbingStep::Finish(const StopToken& stop) {
  const WaitEnd end = probes_.Wait(deadline_, stop);
  const std::vector<std::optional<ProbeOutcome>> ended = probes_.Slots();
  probes_.Close();
  warm_up_.Close();
  if (end == WaitEnd::kStopped) ThrowCancelled();
  std::vector<std::optional<ProbeOutcome>> outcomes(slots_.size());
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i]) continue;
    outcomes[i] = ended[*slots_[i]].value_or(
        ProbeOutcome{std::nullopt, NetFault::kTimedOut, kNoAnswerInTime});
  }
  return outcomes;
}

std::vector<std::optional<ProbeOutcome>> ProbeAddresses(
    AddressProber& prober, Clock& clock, BackgroundWork& work,
    const std::vector<ProbeTarget>& targets, const ProbePolicy& policy, StopToken stop,
    const ProbeProgress& progress) {
  if (progress) progress(targets.size());
  if (targets.empty()) return {};
  if (stop.StopRequested()) ThrowCancelled();
  ProbingStep step(prober, clock, work, policy);
  step.Probe(targets, stop);
  return step.Finish(stop);
}

}  // namespace hostwick
