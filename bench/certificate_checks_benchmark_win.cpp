// What the program's own certificate checks (net/certificate_checks_win.h) cost a probe,
// beside what the system's verification of the same chain costs: a chain of PEM certificates,
// leaf first, as a server sends it, and the authority it comes from (testing/sandbox/make_ca.sh
// makes both). No network: the chain is built from the files, in memory.
//
//   certificate_checks_benchmark.exe --runs 2000 server-chain.pem ca.pem cdn.jsdelivr.net

#include <windows.h>

#include <wincrypt.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/stopwatch_win.h"
#include "net/certificate_checks_win.h"
#include "net/certificate_verification_win.h"
#include "platform/failure.h"
#include "testing/pem_certificates_win.h"

using hostwick::testing::AddPemFile;

int wmain(int argc, wchar_t** argv) {
  using hostwick::bench::Seconds;
  int runs = 1000;
  std::vector<std::wstring> files;
  for (int i = 1; i < argc; ++i) {
    const std::wstring argument = argv[i];
    if (argument == L"--runs" && i + 1 < argc) {
      runs = std::max(1, static_cast<int>(std::wcstol(argv[++i], nullptr, 10)));
    } else {
      files.push_back(argument);
    }
  }
  if (files.size() != 3) {
    std::fprintf(stderr, "usage: certificate_checks_benchmark [--runs N] CHAIN.pem CA.pem HOST\n");
    return 2;
  }
  const HCERTSTORE store = ::CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
  const PCCERT_CONTEXT leaf = AddPemFile(store, files[0]);
  AddPemFile(store, files[1]);
  if (!leaf) {
    std::fprintf(stderr, "no certificate in the chain's file\n");
    return 1;
  }
  const std::wstring host = files[2];

  hostwick::ScopedChain chain;
  // The system's part of a probe's verification, as certificate_verification_win.cpp makes it:
  // the chain for server authentication and the SSL policy for the name.
  const auto system_check = [&] {
    hostwick::BuildServerChain(leaf, store, chain);
    hostwick::SslPolicyError(chain.Get(), host);
  };
  system_check();  // the first build loads the root store
  bool passed = true;
  const auto own_checks = [&] {
    try {
      hostwick::CheckChainUsages(chain.Get());
      hostwick::CheckCertificateNames(leaf, host);
    } catch (const hostwick::Failure&) {
      passed = false;
    }
  };

  double begun = Seconds();
  for (int i = 0; i < runs; ++i) system_check();
  const double system_us = (Seconds() - begun) * 1e6 / runs;
  begun = Seconds();
  for (int i = 0; i < runs; ++i) own_checks();
  const double own_us = (Seconds() - begun) * 1e6 / runs;
  std::printf("own checks (a chain of %lu certificates: usages, names) %.1f us per probe; the system's "
              "chain and SSL policy %.1f us; ratio %.3f; the checks %s\n",
              chain.IsValid() && chain.Get()->cChain ? chain.Get()->rgpChain[0]->cElement : 0ul,
              own_us, system_us,
              own_us / system_us, passed ? "passed" : "refused the chain");
  ::CertFreeCertificateContext(leaf);
  ::CertCloseStore(store, 0);
  return 0;
}
