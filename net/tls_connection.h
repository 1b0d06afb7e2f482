#pragma once

// A TCP connection and TLS over it, each call bounded by a deadline and a stop. The socket
// belongs to the thread that uses the connection: nothing else ever calls on it, so a stop never
// races a call on a closed handle. Calls wait on the socket's network events and the stop's own
// event together (net/socket_wait_win.h), so they end on the stop or the deadline at once.

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include "net/ip_address.h"
#include "platform/failure.h"
#include "platform/stop.h"
#include "platform/text.h"

namespace hostwick {

// Why a connection or its handshake failed, in the few kinds a person can act on.
enum class ConnectionOutcome {
  kConnected,
  kRefused,       // nothing listens at the address (or a firewall says so)
  kTimedOut,      // no answer before the deadline
  kReset,         // the peer or something between broke the connection off
  kWrongName,     // a trusted certificate issued for another name
  kUntrusted,     // a certificate that does not chain to a trusted root, or has expired
  kStopped,       // the stop was requested
  kOther,
};

// A Failure of a connection, with its kind. Numbers are WinINet's for the same faults, e.g.
// kInternetCannotConnect refused, kNoAnswerInTime timed out, kInternetConnectionReset reset,
// kInternetCertificateWrongName wrong name, kInternetUntrustedAuthority untrusted,
// kInternetCertificateExpired expired, kInternetOperationCancelled cancelled
// (internet_error_numbers.h).
class ConnectionFailure : public Failure {
 public:
  ConnectionFailure(ConnectionOutcome outcome, long number, const char* note)
      : Failure(number, note), outcome_(outcome) {}

  // The kind of fault.
  ConnectionOutcome outcome() const noexcept { return outcome_; }

 private:
  ConnectionOutcome outcome_;
};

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

// Runs a TLS handshake (1.2 at least) over `plain`, which must come from ConnectTcp, sending
// `host` as the server name, and accepts the server only if its chain verifies in the system's
// trust store for `host` (see VerifyServerCertificate) and passes the program's own checks
// (certificate_checks_win.h); revocation is not checked. Throws ConnectionFailure otherwise.
std::unique_ptr<ByteStream> StartTls(std::unique_ptr<ByteStream> plain, const Text& host,
                                     const ConnectionLimits& limits);

// The outcome of connecting to one address and proving that it serves one name.
struct TlsProbe {
  ConnectionOutcome outcome = ConnectionOutcome::kOther;
  // 0 when connected; else the failure's number and words.
  long number = 0;
  Text description;
  // From the connect's start to the handshake's end (certificate verification not counted);
  // only meaningful when connected.
  std::chrono::steady_clock::duration handshake{};
  // The verified connection, ready for application data; null unless connected.
  std::unique_ptr<ByteStream> stream;
};

// Connects to `address`:`port`, runs the handshake for `host` and verifies its certificate;
// never throws a ConnectionFailure, reports it instead.
TlsProbe ProbeTls(const IpAddress& address, unsigned short port, const Text& host,
                  const ConnectionLimits& limits);

// Loads the system's trusted roots once, so that later verifications are quick. Verification
// is serialised process-wide in any case (parallel chain builds from cold are slow and crashed
// Wine's GnuTLS once); calling this first, off the window's thread, keeps them from queuing
// behind the first one's ~150 ms.
void WarmUpCertificateVerification();

}  // namespace hostwick
