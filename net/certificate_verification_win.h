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

// The first half of VerifyServerCertificate, the one that costs: `certificate`'s chain built
// in the system's store from the certificates the server sent beside it (its own store), one
// build at a time in the process. Throws ConnectionFailure (kUntrusted) when none can be built.
// The chain depends on the certificates alone, not on the name they are checked for.
ScopedChain BuildVerificationChain(PCCERT_CONTEXT certificate);

// The second half: `chain`, built by BuildVerificationChain for `certificate`, checked for
// `host` as VerifyServerCertificate checks it (the SSL policy, the chain's own status, the
// usages, the names); throws ConnectionFailure otherwise. Microseconds, and safe on any thread.
void CheckVerificationChain(PCCERT_CHAIN_CONTEXT chain, PCCERT_CONTEXT certificate,
                            const Text& host);

// Builds `certificate`'s chain, with the certificates of `store` as its candidates, for server
// authentication, as a probe's verification does; false when the system cannot build one.
bool BuildServerChain(PCCERT_CONTEXT certificate, HCERTSTORE store, ScopedChain& chain);

// The SSL policy's verdict on `chain` for the server name `host`: 0, or the CERT_E_ code of
// what it found (CERT_E_UNTRUSTEDROOT when the policy cannot be run).
DWORD SslPolicyError(PCCERT_CHAIN_CONTEXT chain, const Text& host);

}  // namespace hostwick
