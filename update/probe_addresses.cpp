#include "update/probe_addresses.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/failure.h"

namespace hostwick {
namespace {

// Owned jointly by the step and each of its threads, so that a probe given up long ago still
// has somewhere harmless to put its outcome.
struct SharedState {
  std::mutex mutex;
  std::condition_variable wake;
  std::vector<ProbeTarget> targets;
  std::vector<std::optional<ProbeOutcome>> outcomes;
  std::size_t next = 0;      // the first target no thread has taken
  std::size_t finished = 0;  // outcomes in
  bool closed = false;       // the step has ended: no probe starts any more
  std::stop_source stop;     // every probe's; requested when the step ends
  std::chrono::milliseconds probe_limit{};
};

// Takes targets one after another until none is left or the step has ended.
void RunProbes(const std::shared_ptr<SharedState>& shared, AddressProber& prober) {
  for (;;) {
    ProbeRequest request;
    std::size_t index = 0;
    {
      const std::lock_guard lock(shared->mutex);
      if (shared->closed || shared->next == shared->targets.size()) return;
      index = shared->next++;
      request = ProbeRequest{shared->targets[index].host, shared->targets[index].address,
                             shared->probe_limit, shared->stop.get_token()};
    }
    ProbeOutcome outcome;
    try {
      outcome = prober.Probe(request);
    } catch (...) {
      // The prober promises not to throw; should it, the probe failed, the step goes on.
      outcome = ProbeOutcome{std::nullopt, ProbeFailureKind::kOther, 0};
    }
    const std::lock_guard lock(shared->mutex);
    shared->outcomes[index] = outcome;
    ++shared->finished;
    shared->wake.notify_all();
  }
}

}  // namespace

std::vector<ProbeOutcome> ProbeAddresses(AddressProber& prober, Clock& clock,
                                         std::span<const ProbeTarget> targets,
                                         const ProbePolicy& policy, std::stop_token stop,
                                         const ProbeProgress& progress) {
  if (progress) progress(targets.size());
  if (targets.empty()) return {};
  // The probes go on after a step that gives up on them, so none starts once the step is given
  // up already: whoever asked may be about to end the prober's life.
  if (stop.stop_requested()) {
    throw Failure(kCancelled, L"The check of the addresses was cancelled.");
  }
  const Clock::Ticks deadline = clock.Now() + policy.step_limit;

  auto shared = std::make_shared<SharedState>();
  shared->targets.assign(targets.begin(), targets.end());
  shared->outcomes.resize(targets.size());
  shared->probe_limit = policy.probe_limit;
  SharedState& state = *shared;

  // The warm-up runs alone on the first thread, which then starts the others: certificate
  // verification in parallel from cold is slow and has crashed Wine's TLS library.
  const std::size_t threads = std::max<std::size_t>(1, std::min(policy.at_once, targets.size()));
  std::thread([shared, &prober, threads] {
    const ProbeRequest sample{shared->targets.front().host, shared->targets.front().address,
                              shared->probe_limit, shared->stop.get_token()};
    try {
      prober.WarmUp(sample);
    } catch (...) {
      // A warm-up that fails leaves the probes to find out for themselves.
    }
    for (std::size_t i = 1; i < threads; ++i) {
      try {
        std::thread([shared, &prober] { RunProbes(shared, prober); }).detach();
      } catch (...) {
        // The system has no thread to spare: the probes started so far take the rest.
        break;
      }
    }
    RunProbes(shared, prober);
  }).detach();

  // The stop is looked at between waits of kStopPollInterval, never through a callback
  // (platform/clock.h says why).
  std::unique_lock lock(state.mutex);
  bool cancelled = false;
  while (!(cancelled = stop.stop_requested()) && state.finished < targets.size() &&
         clock.Now() < deadline) {
    clock.WaitUntil(lock, state.wake, std::min(deadline, clock.Now() + kStopPollInterval));
  }
  state.closed = true;
  std::vector<ProbeOutcome> outcomes;
  for (const std::optional<ProbeOutcome>& outcome : state.outcomes) {
    outcomes.push_back(outcome.value_or(
        ProbeOutcome{std::nullopt, ProbeFailureKind::kTimedOut, kNoAnswerInTime}));
  }
  lock.unlock();
  state.stop.request_stop();
  if (cancelled) throw Failure(kCancelled, L"The check of the addresses was cancelled.");
  return outcomes;
}

}  // namespace hostwick
