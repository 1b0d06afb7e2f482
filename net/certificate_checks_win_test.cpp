// The program's own certificate checks on real certificates (testing/sandbox/make_ca.sh makes
// them), with no server and without the system's policy: under Wine that policy refuses a leaf
// for clients only by itself, so only a check of these functions alone shows that the
// program's own checks hold where a stricter or laxer system would differ.

#include <windows.h>

#include <wincrypt.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "net/certificate_checks_win.h"
#include "net/certificate_verification_win.h"
#include "net/net_fault.h"
#include "testing/pem_certificates_win.h"

namespace hostwick {
namespace {

// The test's certificate file `name`.
std::wstring CertificateFile(const std::string& name) {
  const std::string path = std::string(std::getenv("HOSTWICK_TEST_CERTS")) + "\\" + name;
  return std::wstring(path.begin(), path.end());
}

// What the program's own checks say of the leaf of `file` for `host`, its issuers beside it:
// nullopt when both pass, else the kind of the refusal.
std::optional<NetFault> OwnChecks(const std::string& file, const std::string& issuers,
                                  const Text& host) {
  const HCERTSTORE store = ::CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
  const PCCERT_CONTEXT leaf = testing::AddPemFile(store, CertificateFile(file));
  if (!leaf) {
    ADD_FAILURE() << "no certificate in " << file;
    return NetFault::kOther;
  }
  testing::AddPemFile(store, CertificateFile(issuers));
  std::optional<NetFault> refused;
  {
    ScopedChain chain;
    EXPECT_TRUE(BuildServerChain(leaf, store, chain)) << file;
    // The leaf and what issued it at least, so that the leaf is among what the usages look at.
    EXPECT_GE(chain.Get()->rgpChain[0]->cElement, 2u) << file;
    try {
      CheckChainUsages(chain.Get());
      CheckCertificateNames(leaf, host);
    } catch (const ConnectionFailure& failure) {
      refused = failure.fault();
    }
  }
  ::CertFreeCertificateContext(leaf);
  ::CertCloseStore(store, 0);
  return refused;
}

TEST(OwnCertificateChecks, RefuseWhatBrowsersRefuseWhateverTheSystemsPolicySays) {
  if (!std::getenv("HOSTWICK_TEST_CERTS")) GTEST_SKIP() << "run by world_win_test.sh";
  const struct {
    const char* file;
    const char* issuers;
    const wchar_t* host;
    std::optional<NetFault> refused;
  } cases[] = {
      {"github.pem", "ca.pem", L"github.com", std::nullopt},
      {"github.pem", "ca.pem", L"api.github.com", std::nullopt},
      {"client-leaf.pem", "ca.pem", L"github.com", NetFault::kUntrusted},
      {"client-chain.pem", "ca.pem", L"github.com", NetFault::kUntrusted},  // its intermediate
      {"common-name.pem", "ca.pem", L"github.com", NetFault::kWrongName},
      {"no-alt-names.pem", "ca.pem", L"github.com", NetFault::kWrongName},
      {"wildcard-inside.pem", "ca.pem", L"api.github.com", NetFault::kWrongName},
      {"wildcard-com.pem", "ca.pem", L"github.com", NetFault::kWrongName},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OwnChecks(c.file, c.issuers, c.host), c.refused) << c.file;
  }
}

}  // namespace
}  // namespace hostwick
