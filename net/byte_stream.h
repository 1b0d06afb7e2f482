#pragma once

// Byte streams chained as layers, each call bounded by a deadline and a stop: a TCP connection
// (tcp_stream_win.cpp), TLS over any stream (tls_stream_win.cpp), so also over a proxy's tunnel.
// The socket belongs to the thread that uses the connection: nothing else ever calls on it, so
// a stop never races a call on a closed handle. Calls wait on the socket's network events and
// the stop's own event together (net/socket_wait_win.h), so they end on the stop or the deadline
// at once.

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include "net/ip_address.h"
#include "net/net_fault.h"
#include "platform/stop.h"
#include "platform/text.h"

namespace hostwick {

// When a call must give up, and what else ends it early.
struct ConnectionLimits {
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  StopToken stop;
};

// A connected byte stream, plain or TLS, used by one thread at a time.
class ByteStream {
 public:
  virtual ~ByteStream() = default;

  // Sends all of `data`; throws ConnectionFailure when that cannot be done within `limits`.
  virtual void Send(const char* data, size_t size, const ConnectionLimits& limits) = 0;

  // Receives up to `capacity` bytes into `buffer`, waiting for at least one; returns 0 when the
  // peer has ended the stream cleanly. Throws ConnectionFailure on a fault, the deadline or the
  // stop.
  virtual size_t Receive(char* buffer, size_t capacity, const ConnectionLimits& limits) = 0;
};

// Connects over TCP to `address`:`port`; throws ConnectionFailure when it cannot within `limits`.
std::unique_ptr<ByteStream> ConnectTcp(const IpAddress& address, unsigned short port,
                                       const ConnectionLimits& limits);

// Runs a TLS handshake (1.2 at least) over `plain`, sending `host` as the server name, and
// accepts the server only if its chain verifies in the system's trust store for `host`
// (VerifyServerCertificate, certificate_verification_win.h) and passes the program's own checks
// (certificate_checks_win.h); revocation is not checked. Throws ConnectionFailure otherwise.
std::unique_ptr<ByteStream> StartTls(std::unique_ptr<ByteStream> plain, const Text& host,
                                     const ConnectionLimits& limits);

// Loads the system's trusted roots once, so that later verifications are quick. Verification
// is serialised process-wide in any case (parallel chain builds from cold are slow and crashed
// Wine's GnuTLS once); calling this first, off the window's thread, keeps them from queuing
// behind the first one's ~150 ms.
void WarmUpCertificateVerification();

}  // namespace hostwick
