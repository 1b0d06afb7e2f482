#pragma once

// Proving that an address serves a host name from this machine: TCP to its port 443, a TLS
// handshake that sends the name as SNI, and a certificate chain that verifies in the system's
// trust store for that name. The probing step (proof/probe_addresses.h) calls WarmUp once,
// alone, then hands each batch of probes to ProbeAll, which runs the whole batch at once: one
// loop drives every connection and handshake, so threads and memory do not grow with the
// number of probes.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>

#include "net/ip_address.h"
#include "net/net_fault.h"
#include "platform/stop.h"
#include "platform/text.h"

namespace hostwick {

// One probe to make.
struct ProbeRequest {
  Text host;     // the name sent as SNI and checked against the certificate, e.g. L"github.com"
  IpAddress address;  // the address connected to, on port 443
  // How long from the batch's start the probe may wait for the network and its server; once
  // the server has answered, the time its handshake waits for this machine's processor, or
  // has it, comes on top.
  std::chrono::milliseconds limit{2000};
};

// What one probe found.
struct ProbeOutcome {
  // Set when the handshake completed and the chain verified for the name: the time from the
  // start of the connect to the end of the handshake (verification not counted).
  std::optional<std::chrono::milliseconds> handshake;
  // When not verified: why, and the code for it (NetFaultProbeCode; for kOther, the number of
  // the failure; kNoAnswerInTime for a probe the step gave up on).
  NetFault failure = NetFault::kOther;
  long number = 0;

  bool verified() const { return handshake.has_value(); }
};

// Told of each probe of a batch as it ends: its index in the batch and what it found.
using ProbeEnded = std::function<void(std::size_t index, const ProbeOutcome& outcome)>;

// Proves addresses for names; several batches may run at once, each on its own thread.
class AddressProber {
 public:
  virtual ~AddressProber() = default;

  // Called once per probing step, alone, before any batch of it; whatever it does (loading the
  // root store, so that verifications need not wait for it) ends within `limit` or soon after
  // `stop`. Its result is not used.
  virtual void WarmUp(std::chrono::milliseconds limit, const StopToken& stop) = 0;

  // Probes every one of `requests` at once on the calling thread, and calls `ended` once for
  // each, on that thread, as it ends: within its own limit (and its time with the processor,
  // which a loaded machine can make long: the probing step bounds the whole), or soon after
  // `stop` is requested (then as NetFault::kStopped). Returns when every probe of the batch
  // has ended. Never throws: every failure is an outcome.
  virtual void ProbeAll(std::span<const ProbeRequest> requests, const StopToken& stop,
                        const ProbeEnded& ended) = 0;
};

}  // namespace hostwick
