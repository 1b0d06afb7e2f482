// The probe of one address: the TCP and TLS layers chained as for any connection, the handshake
// timed without the verification, and the connection let go once proven.

#include "net/byte_stream.h"

namespace hostwick {

TlsProbe ProbeTls(const IpAddress& address, unsigned short port, const Text& host,
                  const ConnectionLimits& limits) {
  TlsProbe probe;
  const auto begun = std::chrono::steady_clock::now();
  try {
    std::chrono::steady_clock::time_point handshaken;
    StartTls(ConnectTcp(address, port, limits), host, limits, &handshaken);
    probe.handshake = handshaken - begun;
  } catch (const ConnectionFailure& failure) {
    probe.fault = failure.fault();
  }
  return probe;
}

}  // namespace hostwick
