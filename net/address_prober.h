#pragma once

// Proving that an address serves a host name from this machine: TCP to its port 443, a TLS
// handshake that sends the name as SNI, and a certificate chain that verifies in the system's
// trust store for that name. The probing step (proof/probe_addresses.h) calls WarmUp once,
// alone, then Probe from several threads at once; a probe it has given up on is never waited
// for, so an implementation must stay safe to call and to return after the step has ended.

#include <chrono>
#include <optional>

#include "platform/stop.h"
#include "platform/text.h"

namespace hostwick {

// Why a probe did not prove the address, in the words the program shows.
enum class ProbeFailureKind {
  kRefused,                // nothing listens on port 443 (a TCP reset to the connect)
  kTimedOut,               // no connect or no complete handshake within the probe's limit
  kWrongCertificate,       // the chain verifies, but not for this name
  kUntrustedCertificate,   // the chain does not verify: unknown root, partial, expired, or a
                           // certificate of it not meant for servers (revocation is not
                           // checked: see tls_connection_win.cpp)
  kReset,                  // the connection was reset or closed during the handshake
  kOther,                  // anything else; the number says what
};

// One probe to make.
struct ProbeRequest {
  Text host;     // the name sent as SNI and checked against the certificate, e.g. L"github.com"
  Text address;  // an IPv4 address in dotted decimal or an IPv6 address, without brackets or port
  std::chrono::milliseconds limit{2000};  // the probe returns within this, connect included
  StopToken stop;                         // once requested, the probe ends as soon as it can
};

// What one probe found.
struct ProbeOutcome {
  // Set when the handshake completed and the chain verified for the name: the time from the
  // start of the connect to the end of the handshake (verification not counted).
  std::optional<std::chrono::milliseconds> handshake;
  // When not verified: why, and the system's number for it (a Winsock, SSPI or CERT_E_ code;
  // kNoAnswerInTime for a probe the step gave up on).
  ProbeFailureKind failure = ProbeFailureKind::kOther;
  long number = 0;

  bool verified() const { return handshake.has_value(); }
};

// Proves addresses for names; safe to use from several threads at once.
class AddressProber {
 public:
  virtual ~AddressProber() = default;

  // Called once per probing step, alone, before any Probe of it, with the step's first probe
  // as a sample; whatever it does (one probe of its own, or verifying a certificate it carries,
  // so that the root store is loaded before verifications run in parallel) ends within
  // `sample.limit` or soon after `sample.stop`. Its result is not used.
  virtual void WarmUp(const ProbeRequest& sample) = 0;

  // Probes `request.address` for `request.host`; returns within `request.limit`, and soon
  // after `request.stop` is requested. Never throws: every failure is an outcome.
  virtual ProbeOutcome Probe(const ProbeRequest& request) = 0;
};

}  // namespace hostwick
