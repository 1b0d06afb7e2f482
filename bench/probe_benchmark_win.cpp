// The prober's batch as the probing step runs it (the warm-up, then every target in one
// ProbeAll), with the real Schannel prober, against a world of TLS servers
// (e2e/run_case.py bench-proof starts one): each argument is HOST=ADDRESS, one target, or
// --targets FILE with one such target a line (a command line holds 32767 characters). Prints,
// for each of --runs batches, the batch's time beside the slowest handshake it measured, how
// many verified and how many of them ended within the probing step's time (--step, 3000 ms
// unless told; the batch's time begins with the warm-up, as the step's does), the most threads
// the process had while it ran and its peak working set.
//
//   probe_benchmark.exe --runs 5 github.com=140.82.120.1 api.github.com=140.82.120.2 ...
//   probe_benchmark.exe --runs 5 --limit 3000 --targets targets.txt

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/stopwatch_win.h"
#include "net/net_win.h"
#include "testing/process_threads_win.h"

namespace {

using hostwick::testing::ThreadsOfThisProcess;

double MegabytesOf(SIZE_T bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

PROCESS_MEMORY_COUNTERS Memory() {
  PROCESS_MEMORY_COUNTERS counters{};
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
  return counters;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  using namespace hostwick;
  int runs = 3;
  std::chrono::milliseconds limit{2000};  // the probing step's for each probe, unless told
  double step_ms = 3000;                  // the probing step's own, unless told
  std::vector<std::wstring> arguments;
  for (int i = 1; i < argc; ++i) {
    const std::wstring argument = argv[i];
    if (argument == L"--runs" && i + 1 < argc) {
      runs = std::max(1, static_cast<int>(std::wcstol(argv[++i], nullptr, 10)));
    } else if (argument == L"--limit" && i + 1 < argc) {
      limit = std::chrono::milliseconds(std::max(1L, std::wcstol(argv[++i], nullptr, 10)));
    } else if (argument == L"--step" && i + 1 < argc) {
      step_ms = static_cast<double>(std::max(1L, std::wcstol(argv[++i], nullptr, 10)));
    } else if (argument == L"--targets" && i + 1 < argc) {
      std::wifstream file(argv[++i]);
      for (std::wstring line; std::getline(file, line);) {
        if (!line.empty()) arguments.push_back(line);
      }
    } else {
      arguments.push_back(argument);
    }
  }
  std::vector<ProbeRequest> requests;
  for (const std::wstring& argument : arguments) {
    const std::size_t equals = argument.find(L'=');
    const std::optional<IpAddress> address =
        equals == std::wstring::npos ? std::nullopt : ParseIpAddress(argument.substr(equals + 1));
    if (!address) {
      std::fprintf(stderr,
                   "usage: probe_benchmark [--runs N] [--limit MS] [--step MS] [--targets FILE] "
                   "HOST=ADDRESS...\n");
      return 2;
    }
    requests.push_back({argument.substr(0, equals), *address, limit});
  }
  if (requests.empty()) return 2;
  const std::unique_ptr<AddressProber> prober = MakeSchannelAddressProber();
  const int threads_before = ThreadsOfThisProcess();
  const double working_set_before = MegabytesOf(Memory().WorkingSetSize);
  for (int run = 0; run < runs; ++run) {
    int most_threads = threads_before;
    long long slowest = 0;
    std::size_t verified = 0;
    std::size_t in_step = 0;  // verified within the step's time
    std::size_t told = 0;
    std::map<int, std::size_t> failures;  // by NetFault
    double counting_ms = 0;               // spent counting threads, inside the batch's time
    const double begun = bench::Seconds();
    prober->WarmUp(std::chrono::milliseconds(2000), {});
    prober->ProbeAll(requests, {}, [&](std::size_t, const ProbeOutcome& outcome) {
      // A snapshot at the first end and at each quarter: under Wine one takes about 7 ms of
      // the loop's thread, and the batch's threads live from its start to its end.
      const std::size_t quarter = std::max<std::size_t>(1, requests.size() / 4);
      if (told++ % quarter == 0) {
        const double counting = bench::Seconds();
        most_threads = std::max(most_threads, ThreadsOfThisProcess());
        counting_ms += (bench::Seconds() - counting) * 1000;
      }
      if (!outcome.verified()) {
        ++failures[static_cast<int>(outcome.failure)];
        return;
      }
      ++verified;
      if ((bench::Seconds() - begun) * 1000 <= step_ms) ++in_step;
      slowest = std::max<long long>(slowest, outcome.handshake->count());
    });
    const double batch_ms = (bench::Seconds() - begun) * 1000;
    std::printf("run %d (%s): %zu addresses in %.0f ms; slowest verified handshake %lld ms "
                "(ratio %.2f); %zu verified, %zu within the step's %.0f ms; threads %d at most "
                "(%d before); peak working set %.1f MB (%.1f MB before); %.0f ms of it counting "
                "threads\n",
                run + 1, run == 0 ? "cold" : "warm", requests.size(), batch_ms, slowest,
                slowest ? batch_ms / static_cast<double>(slowest) : 0.0, verified, in_step,
                step_ms, most_threads,
                threads_before, MegabytesOf(Memory().PeakWorkingSetSize), working_set_before,
                counting_ms);
    for (const auto& [fault, count] : failures) {
      std::printf("  failed: %zu of NetFault %d\n", count, fault);
    }
    std::fflush(stdout);
  }
  return 0;
}
