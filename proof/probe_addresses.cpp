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
  std::size_t next = 0;      // the first target no thread has taken
  std::size_t finished = 0;  // outcomes in
  bool warmed = false;       // the warm-up has ended: the probes may start
  bool closed = false;       // the step has ended: no probe starts any more
  StopSource stop;           // every probe's; requested when the step ends
  std::chrono::milliseconds probe_limit{};
};

// Waits for the warm-up, then takes targets one after another until none is left or the step
// has ended.
void RunProbes(const std::shared_ptr<SharedState>& shared, AddressProber& prober) {
  {
    std::unique_lock lock(shared->signal->mutex);
    while (!shared->warmed && !shared->closed) shared->signal->changed.wait(lock);
  }
  for (;;) {
    ProbeRequest request;
    std::size_t index = 0;
    {
      const std::lock_guard lock(shared->signal->mutex);
      if (shared->closed || shared->next == shared->targets.size()) return;
      index = shared->next++;
      request = ProbeRequest{shared->targets[index].host, shared->targets[index].address,
                             shared->probe_limit, shared->stop.Token()};
    }
    ProbeOutcome outcome;
    try {
      outcome = prober.Probe(request);
    } catch (...) {
      // The prober promises not to throw; should it, the probe failed, the step goes on.
      outcome = ProbeOutcome{std::nullopt, NetFault::kOther, 0};
    }
    const std::lock_guard lock(shared->signal->mutex);
    shared->outcomes[index] = outcome;
    ++shared->finished;
    shared->signal->changed.notify_all();
  }
}

// The warm-up, alone, bounded as one probe; then it lets the probes start and
// takes its share of them.
void WarmUpAndRunProbes(const std::shared_ptr<SharedState>& shared, AddressProber& prober) {
  try {
    prober.WarmUp(shared->probe_limit, shared->stop.Token());
  } catch (...) {
    // A warm-up that fails leaves the probes to find out for themselves.
  }
  {
    const std::lock_guard lock(shared->signal->mutex);
    shared->warmed = true;
    shared->signal->changed.notify_all();
  }
  RunProbes(shared, prober);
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

  // The warm-up runs alone on the first thread while the others wait for it: certificate
  // verification in parallel from cold is slow and has crashed Wine's TLS library.
  const std::size_t threads = std::max<std::size_t>(1, std::min(policy.at_once, targets.size()));
  work.Start([shared, &prober](const StopToken&) { WarmUpAndRunProbes(shared, prober); });
  for (std::size_t i = 1; i < threads; ++i) {
    try {
      work.Start([shared, &prober](const StopToken&) { RunProbes(shared, prober); });
    } catch (const Failure&) {
      // The system has no thread to spare: the probes started so far take the rest.
      break;
    }
  }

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
