#pragma once

// Certificates of a PEM file, as testing/sandbox/make_ca.sh writes them, in a store of their
// own: what the tests and the benchmark of the certificate checks build chains from, with no
// server.

#include <windows.h>

#include <wincrypt.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace hostwick::testing {

// Adds every certificate of the PEM file at `path` to `store`; returns the first one added,
// null when there is none.
inline PCCERT_CONTEXT AddPemFile(HCERTSTORE store, const std::wstring& path) {
  std::ifstream file(path.c_str(), std::ios::binary);
  const std::string pem((std::istreambuf_iterator<char>(file)), {});
  PCCERT_CONTEXT first = nullptr;
  const std::string begin = "-----BEGIN CERTIFICATE-----";
  const std::string end = "-----END CERTIFICATE-----";
  for (std::size_t at = pem.find(begin); at != std::string::npos; at = pem.find(begin, at + 1)) {
    const std::size_t stop = pem.find(end, at);
    if (stop == std::string::npos) break;
    const std::string block = pem.substr(at, stop + end.size() - at);
    DWORD size = 0;
    ::CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()),
                           CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr);
    std::vector<BYTE> der(size);
    if (!::CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()),
                                CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr, nullptr)) {
      continue;
    }
    PCCERT_CONTEXT added = nullptr;
    ::CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size,
                                       CERT_STORE_ADD_ALWAYS, first ? nullptr : &added);
    if (!first) first = added;
  }
  return first;
}

}  // namespace hostwick::testing
