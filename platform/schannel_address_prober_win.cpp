#include <winsock2.h>
#include <windows.h>
#include <wincrypt.h>

#include <chrono>
#include <memory>
#include <optional>

#include "platform/address_prober.h"
#include "platform/failure.h"
#include "platform/internet_error_numbers.h"
#include "platform/tls_connection.h"
#include "platform/win32_platform.h"

namespace hostwick {
namespace {

constexpr unsigned short kHttpsPort = 443;

// The kind and the system's own code for a failed TLS probe.
ProbeOutcome FailureOutcome(ConnectionOutcome outcome, long number) {
  ProbeOutcome failed;
  switch (outcome) {
    case ConnectionOutcome::kRefused:
      failed.failure = ProbeFailureKind::kRefused;
      failed.number = WSAECONNREFUSED;
      break;
    case ConnectionOutcome::kTimedOut:
      failed.failure = ProbeFailureKind::kTimedOut;
      failed.number = WSAETIMEDOUT;
      break;
    case ConnectionOutcome::kReset:
      failed.failure = ProbeFailureKind::kReset;
      failed.number = WSAECONNRESET;
      break;
    case ConnectionOutcome::kWrongName:
      failed.failure = ProbeFailureKind::kWrongCertificate;
      failed.number = static_cast<long>(CERT_E_CN_NO_MATCH);
      break;
    case ConnectionOutcome::kUntrusted:
      failed.failure = ProbeFailureKind::kUntrustedCertificate;
      failed.number = static_cast<long>(number == kInternetCertificateExpired ? CERT_E_EXPIRED
                                                                 : CERT_E_UNTRUSTEDROOT);
      break;
    case ConnectionOutcome::kStopped:
      // The step gave up on it: its limit passed or the window closed.
      failed.failure = ProbeFailureKind::kTimedOut;
      failed.number = 0;
      break;
    case ConnectionOutcome::kConnected:
    case ConnectionOutcome::kOther:
      failed.failure = ProbeFailureKind::kOther;
      failed.number = number;
      break;
  }
  return failed;
}

class SchannelAddressProber final : public AddressProber {
 public:
  void WarmUp(const ProbeRequest&) override {
    // Loading the root store once is what makes later parallel verifications quick; it needs
    // no server.
    try {
      WarmUpCertificateVerification();
    } catch (...) {
      // Only a warm-up: the probes verify anyway.
    }
  }

  ProbeOutcome Probe(const ProbeRequest& request) override {
    try {
      const std::optional<IpAddress> address = ParseIpAddress(request.address);
      if (!address) return FailureOutcome(ConnectionOutcome::kOther, kInvalidArgument);
      const ConnectionLimits limits{std::chrono::steady_clock::now() + request.limit,
                                    request.stop};
      TlsProbe probe = ProbeTls(*address, kHttpsPort, request.host, limits);
      // A fault of no known kind is the TLS library's own more often than the server's: Wine's
      // Schannel fails about one handshake in a thousand run side by side with
      // SEC_E_INTERNAL_ERROR, which a second try does not meet. So it gets one more try within
      // the same limit; the time is the second try's, from its own connect.
      if (probe.outcome == ConnectionOutcome::kOther && !request.stop.stop_requested() &&
          std::chrono::steady_clock::now() < limits.deadline) {
        probe = ProbeTls(*address, kHttpsPort, request.host, limits);
      }
      // Only the proof is wanted, not the connection.
      probe.stream.reset();
      if (probe.outcome != ConnectionOutcome::kConnected) {
        return FailureOutcome(probe.outcome, probe.number);
      }
      ProbeOutcome verified;
      verified.handshake = std::chrono::ceil<std::chrono::milliseconds>(probe.handshake);
      return verified;
    } catch (const Failure& failure) {
      return FailureOutcome(ConnectionOutcome::kOther, failure.number());
    } catch (...) {
      return FailureOutcome(ConnectionOutcome::kOther, 0);
    }
  }
};

}  // namespace

std::unique_ptr<AddressProber> MakeSchannelAddressProber() {
  return std::make_unique<SchannelAddressProber>();
}

}  // namespace hostwick
