#include <cstdint>

#include "platform/address_prober.h"
#include "platform/failure_numbers.h"

namespace hostwick {

ProbeFailureKind ProbeFailureKindOf(long number) {
  // HRESULTs are compared as the 32 bits Windows gives them, whatever the width of long here.
  switch (static_cast<std::uint32_t>(number)) {
    case 10061:  // WSAECONNREFUSED
      return ProbeFailureKind::kRefused;
    case 10060:  // WSAETIMEDOUT
    case 258:    // WAIT_TIMEOUT
    case 12002:  // ERROR_INTERNET_TIMEOUT
    case kNoAnswerInTime:
      return ProbeFailureKind::kTimedOut;
    case 10054:      // WSAECONNRESET
    case 10053:      // WSAECONNABORTED
    case 10101:      // WSAEDISCON
    case 0x80090317:  // SEC_E_CONTEXT_EXPIRED: the server closed the connection
      return ProbeFailureKind::kReset;
    case 0x800B010F:  // CERT_E_CN_NO_MATCH
    case 0x80090322:  // SEC_E_WRONG_PRINCIPAL
      return ProbeFailureKind::kWrongCertificate;
    case 0x800B0109:  // CERT_E_UNTRUSTEDROOT
    case 0x800B010A:  // CERT_E_CHAINING, also what a partial chain is reported as
    case 0x800B0101:  // CERT_E_EXPIRED
    case 0x800B0102:  // CERT_E_VALIDITYPERIODNESTING
    case 0x800B010C:  // CERT_E_REVOKED
    case 0x800B010D:  // CERT_E_UNTRUSTEDTESTROOT
    case 0x800B0106:  // CERT_E_PURPOSE
    case 0x800B0110:  // CERT_E_WRONG_USAGE
    case 0x80096004:  // TRUST_E_CERT_SIGNATURE
    case 0x80096019:  // TRUST_E_BASIC_CONSTRAINTS
    case 0x80090325:  // SEC_E_UNTRUSTED_ROOT
    case 0x80090328:  // SEC_E_CERT_EXPIRED
    case 0x80090327:  // SEC_E_CERT_UNKNOWN
      return ProbeFailureKind::kUntrustedCertificate;
    default:
      return ProbeFailureKind::kOther;
  }
}

}  // namespace hostwick
