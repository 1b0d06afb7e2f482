#include "net/certificate_checks_win.h"

#include <schannel.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/certificate_rules.h"
#include "net/ip_address.h"
#include "net/net_fault.h"
#include "platform/scoped_handle_win.h"

namespace hostwick {
namespace {

// The extension `oid` of `certificate` decoded as `type`, in memory the caller owns; empty when
// the certificate has no such extension or it cannot be decoded (`found` tells which).
ScopedLocalMemory DecodedExtension(PCCERT_CONTEXT certificate, const char* oid, LPCSTR type,
                                   bool& found) {
  const CERT_INFO* info = certificate->pCertInfo;
  const CERT_EXTENSION* extension = ::CertFindExtension(oid, info->cExtension, info->rgExtension);
  found = extension != nullptr;
  ScopedLocalMemory decoded;
  if (!extension) return decoded;
  void* memory = nullptr;
  DWORD size = 0;
  if (::CryptDecodeObjectEx(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, type,
                            extension->Value.pbData, extension->Value.cbData,
                            CRYPT_DECODE_ALLOC_FLAG, nullptr, &memory, &size)) {
    decoded.Reset(memory);
  }
  return decoded;
}

// Whether `leaf` is a certificate for `host` by its subject's alternative DNS names
// (AlternativeNamesCover; its common name is never read). An extension that cannot be read
// names nothing.
bool NamesCover(PCCERT_CONTEXT leaf, TextView host) {
  bool found = false;
  const ScopedLocalMemory alternative =
      DecodedExtension(leaf, szOID_SUBJECT_ALT_NAME2, X509_ALTERNATE_NAME, found);
  if (!found) return AlternativeNamesCover(std::nullopt, host);
  std::vector<TextView> names;
  if (alternative.IsValid()) {
    const auto* info = static_cast<const CERT_ALT_NAME_INFO*>(alternative.Get());
    for (DWORD i = 0; i < info->cAltEntry; ++i) {
      const CERT_ALT_NAME_ENTRY& entry = info->rgAltEntry[i];
      if (entry.dwAltNameChoice == CERT_ALT_NAME_DNS_NAME && entry.pwszDNSName) {
        names.emplace_back(entry.pwszDNSName);
      }
    }
  }
  return AlternativeNamesCover(std::span<const TextView>(names), host);
}

// Whether `certificate` may take part in authenticating a server (UsageAllowsServers). An
// extended key usage extension that cannot be read lists nothing, so it allows nothing.
bool AllowsServers(PCCERT_CONTEXT certificate) {
  bool found = false;
  const ScopedLocalMemory decoded =
      DecodedExtension(certificate, szOID_ENHANCED_KEY_USAGE, X509_ENHANCED_KEY_USAGE, found);
  if (!found) return UsageAllowsServers(std::nullopt);
  if (!decoded.IsValid()) return UsageAllowsServers(std::span<const char* const>());
  const auto* usage = static_cast<const CERT_ENHKEY_USAGE*>(decoded.Get());
  return UsageAllowsServers(
      std::span<const char* const>(usage->rgpszUsageIdentifier, usage->cUsageIdentifier));
}

// A refusal of the server. Out of line, so that each check's throw is one call.
[[noreturn, gnu::noinline]] void Refuse(NetFault fault, const char* note) {
  throw ConnectionFailure(fault, note);
}

}  // namespace

void CheckCertificateNames(PCCERT_CONTEXT leaf, const Text& host) {
  if (ParseIpAddress(host) || NamesCover(leaf, host)) return;
  Refuse(NetFault::kWrongName,
         "The certificate's alternative names do not name the host, or it has none.");
}

void CheckChainUsages(PCCERT_CHAIN_CONTEXT chain) {
  if (chain->cChain == 0) return;
  const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
  // The root is where trust begins; what it may do is the trust store's setting.
  for (DWORD i = 0; i + 1 < simple->cElement; ++i) {
    if (AllowsServers(simple->rgpElement[i]->pCertContext)) continue;
    Refuse(NetFault::kUntrusted,
           i == 0 ? "The certificate is not trusted: it is not meant for servers."
                  : "The certificate is not trusted: an authority of its chain is not meant for "
                    "servers.");
  }
}

void CheckProtocolVersion(CtxtHandle* context) {
  SecPkgContext_ConnectionInfo connection{};
  if (::QueryContextAttributesW(context, SECPKG_ATTR_CONNECTION_INFO, &connection) == SEC_E_OK &&
      (connection.dwProtocol & (SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT)) != 0) {
    return;
  }
  Refuse(NetFault::kChannel, "The secure connection does not use TLS 1.2 or later.");
}

}  // namespace hostwick
