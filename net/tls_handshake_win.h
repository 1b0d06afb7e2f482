#pragma once

// The client's side of a TLS handshake through Schannel as a step function: bytes from the
// server go in, bytes for the server come out, until the handshake is done or has failed. It
// neither reads nor writes a socket, so the blocking stream (StartTls, tls_stream_win.cpp) and
// the address prober's event loop (schannel_address_prober_win.cpp) drive the same logic.

#include <windows.h>

#define SECURITY_WIN32
#include <schannel.h>
#include <security.h>

#include <cstddef>
#include <string>

#include "net/scoped_security_win.h"
#include "platform/text.h"

namespace hostwick {

// Schannel's credentials of a client that offers TLS 1.2 and checks the server itself, after
// the handshake (SCH_CRED_MANUAL_CRED_VALIDATION); one serves any number of handshakes driven
// from one thread.
class TlsCredentials {
 public:
  // Throws ConnectionFailure (kChannel) when Schannel gives none.
  TlsCredentials();

  CredHandle* Get() { return credentials_.Address(); }

 private:
  ScopedCredentials credentials_;
};

// One handshake for one server name, from its first message to its last.
class TlsHandshake {
 public:
  // `credentials` must outlive the handshake and the context it makes.
  TlsHandshake(TlsCredentials& credentials, const Text& host);

  // Takes `size` bytes the server sent (none on the first call, which begins the handshake)
  // and returns the bytes to send to it, perhaps none. Throws ConnectionFailure (kChannel) when
  // the handshake fails.
  std::string Step(const char* data, std::size_t size);

  // Whether the handshake is complete; after that, Step must not be called again.
  bool done() const { return done_; }

  // Whether the handshake has begun and waits for the server's bytes.
  bool waiting() const { return begun_ && !done_; }

  // The completed handshake's context, for the record layer.
  CtxtHandle* context() { return context_.Address(); }

  // The bytes that came after the handshake's last message: the first records, for the record
  // layer, which takes them.
  std::string TakeExtra() { return std::move(incoming_); }

  // The certificate the server showed in the completed handshake, once the protocol it settled
  // on passed CheckProtocolVersion; throws ConnectionFailure (kChannel for the protocol,
  // kUntrusted for no certificate) otherwise. The chain's verification is the caller's.
  ScopedCertificate ServerCertificate();

 private:
  TlsCredentials& credentials_;
  Text target_;
  ScopedSecurityContext context_;  // freed before the credentials it was made with
  std::string incoming_;           // received and not yet consumed
  bool begun_ = false;
  bool done_ = false;
};

}  // namespace hostwick
