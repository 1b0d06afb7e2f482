#include <winsock2.h>
#include <windows.h>
#include <wincrypt.h>

#include <chrono>
#include <memory>
#include <optional>

#include "net/address_prober.h"
#include "net/net_win.h"
#include "net/probe_outcome.h"
#include "net/tls_connection.h"
#include "platform/failure.h"

namespace hostwick {
namespace {

constexpr unsigned short kHttpsPort = 443;

// The system's codes a failed probe names, as probe_outcome.h writes them down.
static_assert(kWsaConnectionRefused == WSAECONNREFUSED && kWsaTimedOut == WSAETIMEDOUT &&
              kWsaConnectionReset == WSAECONNRESET);
static_assert(kCertificateWrongName == CERT_E_CN_NO_MATCH &&
              kCertificateUntrustedRoot == CERT_E_UNTRUSTEDROOT &&
              kCertificateExpired == CERT_E_EXPIRED);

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
      if (!address) return FailedProbeOutcome(ConnectionOutcome::kOther, kInvalidArgument);
      const ConnectionLimits limits{std::chrono::steady_clock::now() + request.limit,
                                    request.stop};
      TlsProbe probe = ProbeTls(*address, kHttpsPort, request.host, limits);
      // A fault of no known kind is the TLS library's own more often than the server's: Wine's
      // Schannel fails about one handshake in a thousand run side by side with
      // SEC_E_INTERNAL_ERROR, which a second try does not meet. So it gets one more try within
      // the same limit; the time is the second try's, from its own connect.
      if (probe.outcome == ConnectionOutcome::kOther && !request.stop.StopRequested() &&
          std::chrono::steady_clock::now() < limits.deadline) {
        probe = ProbeTls(*address, kHttpsPort, request.host, limits);
      }
      // Only the proof is wanted, not the connection.
      probe.stream.reset();
      if (probe.outcome != ConnectionOutcome::kConnected) {
        return FailedProbeOutcome(probe.outcome, probe.number);
      }
      ProbeOutcome verified;
      verified.handshake = std::chrono::ceil<std::chrono::milliseconds>(probe.handshake);
      return verified;
    } catch (const Failure& failure) {
      return FailedProbeOutcome(ConnectionOutcome::kOther, failure.number());
    } catch (...) {
      return FailedProbeOutcome(ConnectionOutcome::kOther, 0);
    }
  }
};

}  // namespace

std::unique_ptr<AddressProber> MakeSchannelAddressProber() {
  return std::make_unique<SchannelAddressProber>();
}

}  // namespace hostwick
