#pragma once

// The network's faults, in one vocabulary: each has one kind, and each kind one number of the
// program's (the WinINet code for the same fault, internet_error_numbers.h: what the failure
// report shows) and one code a failed probe names (the system's own, a Winsock or CERT_E code,
// where it has one). Both come from the one table of net_fault.cpp.

#include <cstdint>

#include "platform/failure.h"

namespace hostwick {

enum class NetFault {
  kRefused,     // nothing listens at the address, or it cannot be reached from this network
  kTimedOut,    // no answer before the deadline
  kReset,       // the peer or something between broke the connection off
  kAborted,     // the connection failed otherwise, or ended inside a record
  kWrongName,   // a trusted certificate issued for another name
  kExpired,     // a certificate that has expired or is not yet valid
  kUntrusted,   // a chain that does not reach a trusted root, or a certificate not for servers
  kChannel,     // the secure channel failed: the TLS library, or a protocol older than 1.2
  kNoNetwork,   // the system's network functions could not start
  kStopped,     // the stop was requested, or the probing step gave up on the probe
  kOther,       // a failure outside the network's layers; its own number goes with it
};

// The program's number for `fault` (0 for kOther, whose number is the failure's own).
long NetFaultNumber(NetFault fault);

// The code a failed probe names for `fault`: the system's own where it has one, else the
// program's number (kNoAnswerInTime for a probe that was stopped; 0 for kOther).
long NetFaultProbeCode(NetFault fault);

// The system's codes of the table, as Windows' headers define them (HRESULTs as the 32 bits
// Windows gives them). This header includes none of those headers; internet_error_numbers_win.cpp
// checks each value against them.
inline constexpr long kWsaConnectionRefused = 10061;  // WSAECONNREFUSED
inline constexpr long kWsaTimedOut = 10060;           // WSAETIMEDOUT
inline constexpr long kWsaConnectionReset = 10054;    // WSAECONNRESET
inline constexpr long kCertificateWrongName =
    static_cast<std::int32_t>(0x800B010Fu);  // CERT_E_CN_NO_MATCH
inline constexpr long kCertificateUntrustedRoot =
    static_cast<std::int32_t>(0x800B0109u);  // CERT_E_UNTRUSTEDROOT
inline constexpr long kCertificateExpired =
    static_cast<std::int32_t>(0x800B0101u);  // CERT_E_EXPIRED

// A Failure of a connection: its kind, with the kind's number and a note of where it arose.
class ConnectionFailure : public Failure {
 public:
  ConnectionFailure(NetFault fault, const char* note)
      : Failure(NetFaultNumber(fault), note), fault_(fault) {}

  NetFault fault() const noexcept { return fault_; }

 private:
  NetFault fault_;
};

}  // namespace hostwick
