#pragma once

// The server's certificate chain verified in the system's trust store, after the handshake
// (tls_stream_win.cpp runs the handshake with manual validation).

#include "net/scoped_security_win.h"
#include "platform/text.h"

namespace hostwick {

// Accepts `certificate` only if its chain verifies in the system's store for `host` under the
// SSL policy, the chain itself reports no fault, and the program's own checks pass
// (certificate_checks_win.h); throws ConnectionFailure otherwise.
void VerifyServerCertificate(PCCERT_CONTEXT certificate, const Text& host);

// Builds `certificate`'s chain, with the certificates of `store` as its candidates, for server
// authentication, as a probe's verification does; false when the system cannot build one.
bool BuildServerChain(PCCERT_CONTEXT certificate, HCERTSTORE store, ScopedChain& chain);

// The SSL policy's verdict on `chain` for the server name `host`: 0, or the CERT_E_ code of
// what it found (CERT_E_UNTRUSTEDROOT when the policy cannot be run).
DWORD SslPolicyError(PCCERT_CHAIN_CONTEXT chain, const Text& host);

}  // namespace hostwick
