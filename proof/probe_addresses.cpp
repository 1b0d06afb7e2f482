#include "proof/probe_addresses.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/background_work.h"
#include "platform/failure.h"

namespace hostwick {
namespace {

// Owned jointly by the step and each of its threads, so that a probe given up long ago still
// has somewhere harmless to put its outcome.
struct SharedState {
  std::shared_ptr<WorkSignal> signal = std::make_shared<WorkSignal>();
  std::vector<ProbeTarget> targets;
  std::vector<std::optional<ProbeOutcome>> outcomes;
  std::size_t finished = 0;  // outcomes in
  bool closed = false;       // the step has ended: no batch starts any more
  StopSource stop;           // every probe's; requested when the step ends
  std::chrono::milliseconds probe_limit{};
};

// The warm-up, alone, bounded as one probe; then the targets in batches of the policy's size,
// one batch after another, until none is left or the step has ended.
void WarmUpAndRunProbes(const std::shared_ptr<SharedState>& shared, AddressProber& prober,
                        std::size_t at_once) {
  try {
    prober.WarmUp(shared->probe_limit, shared->stop.Token());
  } catch (...) {
    // A warm-up that fails leaves the probes to find out for themselves.
  }
  for (std::size_t first = 0; first < shared->targets.size(); first += at_once) {
    std::vector<ProbeRequest> batch;
    {
      const std::lock_guard lock(shared->signal->mutex);
      if (shared->closed) return;
      const std::size_t end = std::min(shared->targets.size(), first + at_once);
      for (std::size_t i = first; i < end; ++i) {
        batch.push_back(ProbeRequest{shared->targets[i].host, shared->targets[i].address,
                                     shared->probe_limit});
      }
    }
    const auto ended = [&](std::size_t index, const ProbeOutcome& outcome) {
      const std::lock_guard lock(shared->signal->mutex);
      if (shared->outcomes[first + index]) return;
      shared->outcomes[first + index] = outcome;
      ++shared->finished;
      shared->signal->changed.notify_all();
    };
    try {
      prober.ProbeAll(batch, shared->stop.Token(), ended);
    } catch (...) {
      // The prober promises not to throw; should it, the batch's probes failed, the step goes on.
      for (std::size_t i = 0; i < batch.size(); ++i) {
        ended(i, ProbeOutcome{std::nullopt, NetFault::kOther, 0});
      }
    }
  }
}

}  // namespace

std::vector<ProbeOutcome> ProbeAddresses(AddressProber& prober, Clock& clock, BackgroundWork& work,
                                         std::span<const ProbeTarget> targets,
                                         const ProbePolicy& policy, StopToken stop,
                                         const ProbeProgress& progress) {
  if (progress) progress(targets.size());
  if (targets.empty()) return {};
  // The probes go on after a step that gives up on them, so none starts once the step is given
  // up already.
  if (stop.StopRequested()) {
    throw Failure(kCancelled, "The check of the addresses was cancelled.");
  }
  const Clock::Ticks deadline = clock.Now() + policy.step_limit;

  auto shared = std::make_shared<SharedState>();
  shared->targets.assign(targets.begin(), targets.end());
  shared->outcomes.resize(targets.size());
  shared->probe_limit = policy.probe_limit;
  SharedState& state = *shared;

  // The warm-up runs alone before the first batch: certificate verification in parallel from
  // cold is slow and has crashed Wine's TLS library.
  const std::size_t at_once = std::max<std::size_t>(1, policy.at_once);
  work.Start([shared, &prober, at_once](const StopToken&) {
    WarmUpAndRunProbes(shared, prober, at_once);
  });

  std::unique_lock lock(state.signal->mutex);
  const WaitEnd end = WaitForWork(clock, lock, state.signal, deadline, stop,
                                  [&] { return state.finished == targets.size(); });
  state.closed = true;
  state.signal->changed.notify_all();
  std::vector<ProbeOutcome> outcomes;
  for (const std::optional<ProbeOutcome>& outcome : state.outcomes) {
    outcomes.push_back(outcome.value_or(
        ProbeOutcome{std::nullopt, NetFault::kTimedOut, kNoAnswerInTime}));
  }
  lock.unlock();
  state.stop.RequestStop();
  if (end == WaitEnd::kStopped) {
    throw Failure(kCancelled, "The check of the addresses was cancelled.");
  }
  return outcomes;
}

}  // namespace hostwick
