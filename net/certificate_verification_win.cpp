#include "net/certificate_verification_win.h"

#include <mutex>
#include <string>

#include "net/certificate_checks_win.h"
#include "net/tls_connection.h"

namespace hostwick {
namespace {

// Serialises certificate chain building: parallel builds from cold were slow under Wine and once
// crashed inside GnuTLS, and one at a time costs a few milliseconds each once the roots are in.
std::mutex& VerificationMutex() {
  static std::mutex mutex;
  return mutex;
}

Text TrustErrors(DWORD status) {
  struct Named {
    DWORD flag;
    const wchar_t* words;
  };
  static constexpr Named kNames[] = {
      {CERT_TRUST_IS_PARTIAL_CHAIN, L"its chain does not reach a trusted root"},
      {CERT_TRUST_IS_UNTRUSTED_ROOT, L"its root is not trusted"},
      {CERT_TRUST_IS_NOT_TIME_VALID, L"it has expired or is not yet valid"},
      {CERT_TRUST_IS_REVOKED, L"it has been revoked"},
      {CERT_TRUST_IS_NOT_SIGNATURE_VALID, L"a signature in its chain is not valid"},
      {CERT_TRUST_IS_NOT_VALID_FOR_USAGE, L"it is not meant for servers"},
      {CERT_TRUST_IS_CYCLIC, L"its chain is a cycle"},
  };
  Text words;
  for (const Named& name : kNames) {
    if (!(status & name.flag)) continue;
    if (!words.empty()) words += L", ";
    words += name.words;
  }
  if (words.empty()) words = L"its chain has faults (" + StatusCodeText(status) + L")";
  return words;
}

}  // namespace

Text StatusCodeText(unsigned long value) {
  Text hex = L"0x00000000";
  for (int i = 9; i >= 2; --i, value >>= 4) hex[i] = L"0123456789ABCDEF"[value & 15];
  return hex;
}

// Accepts `certificate` only if its chain verifies in the system's store for `host` under the
// SSL policy, the chain itself reports no fault (Wine's SSL policy passes a leaf from an
// unknown authority when the server sent the leaf alone, and only the chain's status shows
// it), and the program's own checks pass (certificate_checks_win.h). Revocation is not
// checked: the chain is built with no revocation flags, so a revoked certificate that is
// otherwise sound is accepted; fetching revocation lists would put a download of unbounded time
// into every probe.
void VerifyServerCertificate(PCCERT_CONTEXT certificate, const Text& host, const Text& peer) {
  const std::lock_guard lock(VerificationMutex());
  char server_auth[] = szOID_PKIX_KP_SERVER_AUTH;
  LPSTR usages[] = {server_auth};
  CERT_CHAIN_PARA chain_para{};
  chain_para.cbSize = sizeof(chain_para);
  chain_para.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
  chain_para.RequestedUsage.Usage.cUsageIdentifier = 1;
  chain_para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  ScopedChain chain;
  if (!::CertGetCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore,
                                 &chain_para, 0, nullptr, chain.Receive())) {
    throw ConnectionFailure(NetFault::kUntrusted, L"The certificate of " + peer +
                                                      L" could not be checked (error " +
                                                      std::to_wstring(::GetLastError()) + L").");
  }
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
  if (!::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.Get(), &policy,
                                          &status)) {
    status.dwError = static_cast<DWORD>(CERT_E_UNTRUSTEDROOT);
  }
  const Text whose = L"The certificate of " + peer + L" for " + host;
  switch (static_cast<HRESULT>(status.dwError)) {
    case S_OK:
      break;
    case CERT_E_CN_NO_MATCH:
      throw ConnectionFailure(NetFault::kWrongName, whose + L" was issued for another name.");
    case CERT_E_EXPIRED:
      throw ConnectionFailure(NetFault::kExpired, whose + L" has expired or is not yet valid.");
    default:
      throw ConnectionFailure(NetFault::kUntrusted, whose + L" is not trusted (policy error " +
                                                        StatusCodeText(status.dwError) + L").");
  }
  const DWORD trust = chain.Get()->TrustStatus.dwErrorStatus;
  if (trust != CERT_TRUST_NO_ERROR) {
    const bool expired = (trust & CERT_TRUST_IS_NOT_TIME_VALID) &&
                         !(trust & (CERT_TRUST_IS_PARTIAL_CHAIN | CERT_TRUST_IS_UNTRUSTED_ROOT));
    throw ConnectionFailure(expired ? NetFault::kExpired : NetFault::kUntrusted,
                            whose + L" is not trusted: " + TrustErrors(trust) + L".");
  }
  CheckChainUsages(chain.Get(), whose);
  CheckCertificateNames(certificate, host, whose);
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
