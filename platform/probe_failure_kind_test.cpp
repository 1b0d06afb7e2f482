/*
 * Checks that ProbeFailureKindOf sorts the system's error numbers into the right failure kinds.
 * One table mixes plain socket errors with HRESULTs, and a single loop runs it, so a wrong row
 * does not keep the later ones from being checked.
 */
#include <gtest/gtest.h>

#include "platform/address_prober.h"

namespace hostwick {
namespace {

// CERT_E_CN_NO_MATCH appears twice because a 64-bit long can hold it in two ways: sign-extended it
// is -2146762481, zero-extended it is 2148204815. Both have the same low 32 bits, 0x800B010F, and
// must give the same kind.
TEST(ProbeFailureKindOf, NamesWhatTheSystemReported) {
  const struct {
    long number;
    ProbeFailureKind kind;
  } cases[] = {
      {10061, ProbeFailureKind::kRefused},
      {10060, ProbeFailureKind::kTimedOut},
      {10054, ProbeFailureKind::kReset},
      // HRESULTs as a 32-bit long holds them on Windows, and as a wider long holds them here.
      {static_cast<long>(static_cast<int>(0x800B010F)), ProbeFailureKind::kWrongCertificate},
      {static_cast<long>(0x800B010FL), ProbeFailureKind::kWrongCertificate},
      {static_cast<long>(0x80090322L), ProbeFailureKind::kWrongCertificate},
      {static_cast<long>(0x800B0109L), ProbeFailureKind::kUntrustedCertificate},
      {static_cast<long>(0x800B010AL), ProbeFailureKind::kUntrustedCertificate},
      {static_cast<long>(0x800B0101L), ProbeFailureKind::kUntrustedCertificate},
      {static_cast<long>(0x80090325L), ProbeFailureKind::kUntrustedCertificate},
      {static_cast<long>(0x80090317L), ProbeFailureKind::kReset},
      {static_cast<long>(0x80090304L), ProbeFailureKind::kOther},  // SEC_E_INTERNAL_ERROR
      {10065, ProbeFailureKind::kOther},                          // WSAEHOSTUNREACH
      {0, ProbeFailureKind::kOther},
  };
  for (const auto& test : cases) {
    // Hex makes a failing HRESULT easy to recognise; the small socket errors then appear in hex
    // too, 10061 as 274d.
    EXPECT_EQ(ProbeFailureKindOf(test.number), test.kind) << std::hex << test.number;
  }
}

}  // namespace
}  // namespace hostwick
