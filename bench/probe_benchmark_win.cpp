// The probing step as the update runs it, with the real Schannel prober, against a world of
// TLS servers (e2e/run_case.py bench-proof starts one): each argument is HOST=ADDRESS, one
// target. Prints the step's time beside the slowest handshake it measured, and how many
// verified, for each of --runs steps.
//
//   probe_benchmark.exe --runs 5 github.com=140.82.120.1 api.github.com=140.82.120.2 ...

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/stopwatch_win.h"
#include "net/net_win.h"
#include "platform/clock.h"
#include "platform/win32_platform.h"
#include "proof/probe_addresses.h"

int wmain(int argc, wchar_t** argv) {
  using namespace hostwick;
  int runs = 3;
  std::vector<ProbeTarget> targets;
  for (int i = 1; i < argc; ++i) {
    const std::wstring argument = argv[i];
    if (argument == L"--runs" && i + 1 < argc) {
      runs = std::max(1, static_cast<int>(std::wcstol(argv[++i], nullptr, 10)));
      continue;
    }
    const std::size_t equals = argument.find(L'=');
    const std::optional<IpAddress> address =
        equals == std::wstring::npos ? std::nullopt : ParseIpAddress(argument.substr(equals + 1));
    if (!address) {
      std::fprintf(stderr, "usage: probe_benchmark [--runs N] HOST=ADDRESS...\n");
      return 2;
    }
    targets.push_back({argument.substr(0, equals), *address});
  }
  if (targets.empty()) return 2;
  const std::unique_ptr<AddressProber> prober = MakeSchannelAddressProber();
  const std::unique_ptr<Clock> clock = MakeSteadyClock();
  BackgroundWork work;  // ends before the prober its probes use
  for (int run = 0; run < runs; ++run) {
    const double begun = bench::Seconds();
    const std::vector<ProbeOutcome> outcomes =
        ProbeAddresses(*prober, *clock, work, targets, ProbePolicy{}, {});
    const double step_ms = (bench::Seconds() - begun) * 1000;
    long long slowest = 0;
    int verified = 0;
    for (const ProbeOutcome& outcome : outcomes) {
      if (!outcome.verified()) continue;
      ++verified;
      slowest = std::max<long long>(slowest, outcome.handshake->count());
    }
    std::printf("probing step, %zu addresses: %.0f ms; slowest verified handshake %lld ms; "
                "%d verified; ratio %.2f, goal <= 1.5x + 100 ms = %.0f ms\n",
                targets.size(), step_ms, slowest, verified,
                slowest ? step_ms / static_cast<double>(slowest) : 0.0,
                1.5 * static_cast<double>(slowest) + 100);
  }
  return 0;
}
