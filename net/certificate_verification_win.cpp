#include "net/certificate_verification_win.h"

#include <mutex>
#include <string>

#include "net/certificate_checks_win.h"
#include "net/byte_stream.h"

namespace hostwick {
namespace {

// Serialises certificate chain building: parallel builds from cold were slow under Wine and once
// crashed inside GnuTLS, and one at a time costs a few milliseconds each once the roots are in.
std::mutex& VerificationMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

bool BuildServerChain(PCCERT_CONTEXT certificate, HCERTSTORE store, ScopedChain& chain) {
  char server_auth[] = szOID_PKIX_KP_SERVER_AUTH;
  LPSTR usages[] = {server_auth};
  CERT_CHAIN_PARA chain_para{};
  chain_para.cbSize = sizeof(chain_para);
  chain_para.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
  chain_para.RequestedUsage.Usage.cUsageIdentifier = 1;
  chain_para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  return ::CertGetCertificateChain(nullptr, certificate, nullptr, store, &chain_para, 0, nullptr,
                                   chain.Receive()) != FALSE;
}

DWORD SslPolicyError(PCCERT_CHAIN_CONTEXT chain, const Text& host) {
  Text name = host;
  HTTPSPolicyCallbackData ssl{};
  ssl.cbStruct = sizeof(ssl);
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.pwszServerName = name.data();
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof(policy);
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof(status);
  if (!::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status)) {
    return static_cast<DWORD>(CERT_E_UNTRUSTEDROOT);
  }
  return status.dwError;
}

// Accepts `certificate` only if its chain verifies in the system's store for `host` under the
// SSL policy, the chain itself reports no fault (Wine's SSL policy passes a leaf from an
// unknown authority when the server sent the leaf alone, and only the chain's status shows
// it), and the program's own checks pass (certificate_checks_win.h). Revocation is not
// checked: the chain is built with no revocation flags, so a revoked certificate that is
// otherwise sound is accepted; fetching revocation lists would put a download of unbounded time
// into every probe.
void VerifyServerCertificate(PCCERT_CONTEXT certificate, const Text& host) {
  const ScopedChain chain = BuildVerificationChain(certificate);
  CheckVerificationChain(chain.Get(), certificate, host);
}

ScopedChain BuildVerificationChain(PCCERT_CONTEXT certificate) {
  const std::lock_guard lock(VerificationMutex());
  ScopedChain chain;
  if (!BuildServerChain(certificate, certificate->hCertStore, chain)) {
    throw ConnectionFailure(NetFault::kUntrusted,
                            "The server's certificate could not be checked.");
  }
  return chain;
}

void CheckVerificationChain(PCCERT_CHAIN_CONTEXT chain, PCCERT_CONTEXT certificate,
                            const Text& host) {
  switch (static_cast<HRESULT>(SslPolicyError(chain, host))) {
    case S_OK:
      break;
    case CERT_E_CN_NO_MATCH:
      throw ConnectionFailure(NetFault::kWrongName,
                              "The server's certificate was issued for another name.");
    case CERT_E_EXPIRED:
      throw ConnectionFailure(NetFault::kExpired,
                              "The server's certificate has expired or is not yet valid.");
    default:
      throw ConnectionFailure(NetFault::kUntrusted,
                              "The server's certificate is not trusted by the system's policy.");
  }
  const DWORD trust = chain->TrustStatus.dwErrorStatus;
  if (trust != CERT_TRUST_NO_ERROR) {
    const bool expired = (trust & CERT_TRUST_IS_NOT_TIME_VALID) &&
                         !(trust & (CERT_TRUST_IS_PARTIAL_CHAIN | CERT_TRUST_IS_UNTRUSTED_ROOT));
    throw ConnectionFailure(expired ? NetFault::kExpired : NetFault::kUntrusted,
                            "The server's certificate is not trusted.");
  }
  CheckChainUsages(chain);
  CheckCertificateNames(certificate, host);
}

void WarmUpCertificateVerification() {
  const std::lock_guard lock(VerificationMutex());
  // Building a chain for any trusted root loads the whole root store, which is what makes the
  // first verification slow.
  ScopedStore roots(::CertOpenSystemStoreW(0, L"ROOT"));
  if (!roots.IsValid()) return;
  ScopedCertificate root(::CertEnumCertificatesInStore(roots.Get(), nullptr));
  if (!root.IsValid()) return;
  CERT_CHAIN_PARA chain_para{};
  chain_para.cbSize = sizeof(chain_para);
  ScopedChain chain;
  ::CertGetCertificateChain(nullptr, root.Get(), nullptr, nullptr, &chain_para, 0, nullptr,
                            chain.Receive());
}

}  // namespace hostwick
