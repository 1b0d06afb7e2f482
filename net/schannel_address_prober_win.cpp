#include <chrono>
#include <memory>
#include <optional>

#include "net/address_prober.h"
#include "net/net_win.h"
#include "net/byte_stream.h"
#include "platform/failure.h"

namespace hostwick {
namespace {

constexpr unsigned short kHttpsPort = 443;

ProbeOutcome Failed(NetFault fault, long code) { return ProbeOutcome{std::nullopt, fault, code}; }

class SchannelAddressProber final : public AddressProber {
 public:
  void WarmUp(std::chrono::milliseconds, const StopToken&) override {
    // Loading the root store once is what makes later parallel verifications quick; it needs
    // no server, and it is over within the ~150 ms of one verification from cold.
    try {
      WarmUpCertificateVerification();
    } catch (...) {
      // Only a warm-up: the probes verify anyway.
    }
  }

  ProbeOutcome Probe(const ProbeRequest& request) override {
    try {
      const ConnectionLimits limits{std::chrono::steady_clock::now() + request.limit,
                                    request.stop};
      TlsProbe probe = ProbeTls(request.address, kHttpsPort, request.host, limits);
      // A fault of the secure channel is the TLS library's own more often than the server's:
      // Wine's Schannel fails about one handshake in a thousand run side by side with
      // SEC_E_INTERNAL_ERROR, which a second try does not meet. So it gets one more try within
      // the same limit; the time is the second try's, from its own connect.
      if (probe.fault == NetFault::kChannel && !request.stop.StopRequested() &&
          std::chrono::steady_clock::now() < limits.deadline) {
        probe = ProbeTls(request.address, kHttpsPort, request.host, limits);
      }
      if (probe.fault) return Failed(*probe.fault, NetFaultProbeCode(*probe.fault));
      ProbeOutcome verified;
      verified.handshake = std::chrono::ceil<std::chrono::milliseconds>(probe.handshake);
      return verified;
    } catch (const Failure& failure) {
      return Failed(NetFault::kOther, failure.number());
    } catch (...) {
      return Failed(NetFault::kOther, 0);
    }
  }
};

}  // namespace

std::unique_ptr<AddressProber> MakeSchannelAddressProber() {
  return std::make_unique<SchannelAddressProber>();
}

}  // namespace hostwick
