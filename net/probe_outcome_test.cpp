#include "net/probe_outcome.h"

#include <gtest/gtest.h>

#include "net/internet_error_numbers.h"
#include "platform/failure_numbers.h"

namespace hostwick {
namespace {

// Each way a connection can end, as the probe then reports it: the kind decides what the
// update does with the address and what /check prints; the code is what /check shows for a
// fault of no known kind.
TEST(FailedProbeOutcomeTest, NamesTheKindAndTheSystemsCode) {
  const struct {
    const char* what;
    ConnectionOutcome outcome;
    long number;  // the TLS layer's
    ProbeFailureKind kind;
    long code;
  } cases[] = {
      {"refused", ConnectionOutcome::kRefused, kInternetCannotConnect, ProbeFailureKind::kRefused,
       kWsaConnectionRefused},
      {"timed out", ConnectionOutcome::kTimedOut, kNoAnswerInTime, ProbeFailureKind::kTimedOut,
       kWsaTimedOut},
      {"reset", ConnectionOutcome::kReset, kInternetConnectionReset, ProbeFailureKind::kReset,
       kWsaConnectionReset},
      {"another name's certificate", ConnectionOutcome::kWrongName,
       kInternetCertificateWrongName, ProbeFailureKind::kWrongCertificate,
       kCertificateWrongName},
      {"expired", ConnectionOutcome::kUntrusted, kInternetCertificateExpired,
       ProbeFailureKind::kUntrustedCertificate, kCertificateExpired},
      {"unknown authority", ConnectionOutcome::kUntrusted, kInternetUntrustedAuthority,
       ProbeFailureKind::kUntrustedCertificate, kCertificateUntrustedRoot},
      {"given up by the step", ConnectionOutcome::kStopped, kInternetOperationCancelled,
       ProbeFailureKind::kTimedOut, kNoAnswerInTime},
      {"a fault of no known kind", ConnectionOutcome::kOther, kInternetChannelError,
       ProbeFailureKind::kOther, kInternetChannelError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProbeOutcome outcome = FailedProbeOutcome(c.outcome, c.number);
    EXPECT_FALSE(outcome.verified());
    EXPECT_EQ(outcome.failure, c.kind);
    EXPECT_EQ(outcome.number, c.code);
  }
}

// HRESULTs keep the value Windows gives them, whatever the width of long: negative.
TEST(FailedProbeOutcomeTest, CertificateCodesAreWindowsValues) {
  EXPECT_LT(kCertificateWrongName, 0);
  EXPECT_EQ(static_cast<std::uint32_t>(kCertificateWrongName), 0x800B010Fu);
}

}  // namespace
}  // namespace hostwick
