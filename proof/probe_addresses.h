#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "net/address_prober.h"
#include "platform/background_work.h"
#include "platform/clock.h"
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
  // Probes running at the same time, at most: enough that a list of tens of names with a few
  // candidates each is probed in one round or two.
  std::size_t at_once = 128;
  std::chrono::milliseconds probe_limit{2000};  // each probe's own limit
  std::chrono::milliseconds step_limit{3000};   // the whole step's, the warm-up included
};

// Told, on the calling thread before any probe starts, how many addresses the step checks.
using ProbeProgress = std::function<void(std::size_t addresses)>;

// Probes every target: the prober's warm-up first, alone, bounded as one probe is,
// then the probes, at most `policy.at_once` at a time, on threads of `work`. Returns one
// outcome per target, in their order, by `policy.step_limit` after the call at the latest: a
// probe that has not finished by then counts as timed out (number kNoAnswerInTime). Throws
// Failure(kCancelled) soon after `stop` is requested. Probes still running when it returns are
// asked to stop and never waited for; they touch only state they share ownership of and
// `prober`, which must outlive `work`.
std::vector<ProbeOutcome> ProbeAddresses(AddressProber& prober, Clock& clock, BackgroundWork& work,
                                         std::span<const ProbeTarget> targets,
                                         const ProbePolicy& policy, StopToken stop,
                                         const ProbeProgress& progress = {});

}  // namespace hostwick
