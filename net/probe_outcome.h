#pragma once

// What a probe's TLS connection attempt says about the address: the probe's failure kind and
// the system's code that goes with it.

#include <cstdint>

#include "net/address_prober.h"
#include "net/tls_connection.h"

namespace hostwick {

// The system's codes a failed probe names beside its kind, as Windows' headers define them
// (HRESULTs as the 32 bits Windows gives them). This header includes none of those headers;
// schannel_address_prober_win.cpp checks each value against them.
inline constexpr long kWsaConnectionRefused = 10061;  // WSAECONNREFUSED
inline constexpr long kWsaTimedOut = 10060;           // WSAETIMEDOUT
inline constexpr long kWsaConnectionReset = 10054;    // WSAECONNRESET
inline constexpr long kCertificateWrongName =
    static_cast<std::int32_t>(0x800B010Fu);  // CERT_E_CN_NO_MATCH
inline constexpr long kCertificateUntrustedRoot =
    static_cast<std::int32_t>(0x800B0109u);  // CERT_E_UNTRUSTEDROOT
inline constexpr long kCertificateExpired =
    static_cast<std::int32_t>(0x800B0101u);  // CERT_E_EXPIRED

// The outcome of a probe whose connection ended in `outcome` with the TLS layer's `number`
// (one of internet_error_numbers.h's): unverified, with its kind and the system's code for it.
// A probe that was stopped is one the step gave up on (kTimedOut, kNoAnswerInTime); a fault of
// no known kind keeps the layer's number.
ProbeOutcome FailedProbeOutcome(ConnectionOutcome outcome, long number);

}  // namespace hostwick
