/*
 * Turns the way a TLS connection ended into a failed probe's result, reading the incoming number
 * only for untrusted certificates and for endings that fall out of the switch.
 */
#include "net/probe_outcome.h"

#include "net/internet_error_numbers.h"
#include "platform/failure_numbers.h"

namespace hostwick {

ProbeOutcome FailedProbeOutcome(ConnectionOutcome outcome, long number) {
  // The first member, the handshake time, stays empty in every result built here.
  const auto failed = [](ProbeFailureKind kind, long code) {
    return ProbeOutcome{std::nullopt, kind, code};
  };
  switch (outcome) {
    case ConnectionOutcome::kRefused:
      return failed(ProbeFailureKind::kRefused, kWsaConnectionRefused);
    case ConnectionOutcome::kTimedOut:
      return failed(ProbeFailureKind::kTimedOut, kWsaTimedOut);
    case ConnectionOutcome::kReset:
      return failed(ProbeFailureKind::kReset, kWsaConnectionReset);
    case ConnectionOutcome::kWrongName:
      return failed(ProbeFailureKind::kWrongCertificate, kCertificateWrongName);
    // Number 12037 gives the expired code; any other number counts as an untrusted root.
    case ConnectionOutcome::kUntrusted:
      // The one untrusted kind the TLS layer tells apart.
      return failed(ProbeFailureKind::kUntrustedCertificate,
                    number == kInternetCertificateExpired ? kCertificateExpired
                                                          : kCertificateUntrustedRoot);
    // Shares its kind with kTimedOut above, so only the code tells them apart: kNoAnswerInTime
    // here, 10060 there.
    case ConnectionOutcome::kStopped:
      // Its limit passed or the window closed: the step no longer waits for it.
      return failed(ProbeFailureKind::kTimedOut, kNoAnswerInTime);
    // Even kConnected, if passed in, comes out as a kOther failure with its number unchanged.
    case ConnectionOutcome::kConnected:
    case ConnectionOutcome::kOther:
      break;
  }
  return failed(ProbeFailureKind::kOther, number);
}

}  // namespace hostwick
