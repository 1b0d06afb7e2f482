#pragma once

// Proving that an address serves a host name from this machine: TCP to its port 443, a TLS
// handshake that sends the name as SNI, and a certificate chain that verifies in the system's
// trust store for that name. The probing step (proof/probe_addresses.h) calls WarmUp once,
// alone, then Probe from several threads at once; a probe it has given up on is never waited
// for, so an implementation must stay safe to call and to return after the step has ended.

#include <chrono>
#include <optional>

#include "net/ip_address.h"
#include "net/net_fault.h"
#include "platform/stop.h"
#include "platform/text.h"

namespace hostwick {

// One probe to make.
struct ProbeRequest {
  Text host;     // the name sent as SNI and checked against the certificate, e.g. L"github.com"
  IpAddress address;  // the address connected to, on port 443
  std::chrono::milliseconds limit{2000};  // the probe returns within this, connect included
  StopToken stop;                         // once requested, the probe ends as soon as it can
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

// Proves addresses for names; safe to use from several threads at once.
class AddressProber {
 public:
  virtual ~AddressProber() = default;

  // Called once per probing step, alone, before any Probe of it; whatever it does (loading the
  // root store, so that verifications need not wait for it when they run in parallel) ends
  // within `limit` or soon after `stop`. Its result is not used.
  virtual void WarmUp(std::chrono::milliseconds limit, const StopToken& stop) = 0;

  // Probes `request.address` for `request.host`; returns within `request.limit`, and soon
  // after `request.stop` is requested. Never throws: every failure is an outcome.
  virtual ProbeOutcome Probe(const ProbeRequest& request) = 0;
};

}  // namespace hostwick
