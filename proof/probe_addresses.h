#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "net/address_prober.h"
#include "platform/background_work.h"
#include "platform/clock.h"
#include "platform/fan_out.h"
#include "platform/stop.h"
#include "platform/text.h"

namespace hostwick {

// One address to prove for one name.
struct ProbeTarget {
  Text host;
  IpAddress address;
};

// What bounds the probing step.
struct ProbePolicy {
  std::chrono::milliseconds probe_limit{2000};  // each probe's own limit, and the warm-up's
  std::chrono::milliseconds step_limit{3000};   // the whole step's, the warm-up included
};

// Told, on the calling thread, how many addresses the step checks, each time that grows.
using ProbeProgress = std::function<void(std::size_t addresses)>;

// One probing step: the prober's warm-up first, alone, then batches of targets, each handed
// whole to the prober on a thread of `work` as soon as it is given, all running at once until
// the step's limit. The prober must outlive `work`: a batch given up on may still be running.
class ProbingStep {
 public:
  // The step's time starts now, and so does the warm-up.
  ProbingStep(AddressProber& prober, Clock& clock, BackgroundWork& work, const ProbePolicy& policy);

  // Starts probing `targets` in one batch, once the warm-up has ended or its own limit has
  // passed (waiting for that here, within the step's time), and returns the slot of the first.
  // A batch given when the step's time is up, or after `stop`, never starts. Throws
  // Failure(kCancelled) soon after `stop` is requested.
  std::size_t Probe(const std::vector<ProbeTarget>& targets, const StopToken& stop);

  // Waits until every target given has its outcome, the step's limit passes, or `stop`, and
  // returns one entry per target in the order given: its outcome; timed out (kNoAnswerInTime)
  // for a probe that had not ended by the limit; nullopt for one that never started. Asks the
  // probes still running to stop. Throws Failure(kCancelled) soon after `stop` is requested.
  std::vector<std::optional<ProbeOutcome>> Finish(const StopToken& stop);

 private:
  struct WarmedUp {};

  AddressProber& prober_;
  Clock& clock_;
  ProbePolicy policy_;
  Clock::Ticks begun_;
  Clock::Ticks deadline_;
  FanOut<WarmedUp> warm_up_;
  FanOut<ProbeOutcome> probes_;
  bool warmed_ = false;  // the warm-up has been waited for
  // Per target given: its slot among the probes', none when its batch never started.
  std::vector<std::optional<std::size_t>> slots_;
};

// The step for `targets` alone, in one batch; one entry per target, as Finish says.
std::vector<std::optional<ProbeOutcome>> ProbeAddresses(
    AddressProber& prober, Clock& clock, BackgroundWork& work,
    const std::vector<ProbeTarget>& targets, const ProbePolicy& policy, StopToken stop,
    const ProbeProgress& progress = {});

}  // namespace hostwick
