// The proof's own work on lists as big as the download lets through (2 MiB), beside one plain
// pass over the same text (every line read and copied, ForEachLine), timed in the same run:
// the cleaning and grammar of a list of 100,000 names, which the grammar refuses, and of a list
// of 256 address lines of 14 names each, padded with comments to 2 MiB, which it takes; then
// for that one the bookkeeping of the proof without its network, on the lines the grammar read:
// gathering the pairs, the candidates with four DNS answers for each of the first 1000 names,
// the choice, the plan of the pins and the list written. Prints the median of --runs runs of
// each.
//
//   proof_bookkeeping_benchmark [--runs N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hosts/hosts_lines.h"
#include "hosts/hosts_text.h"
#include "hosts/list_grammar.h"
#include "platform/failure.h"
#include "proof/address_candidates.h"
#include "proof/address_choice.h"
#include "proof/pin_addresses.h"
#include "proof/plan_pins.h"
#include "proof/probe_report.h"

namespace hostwick {
namespace {

constexpr std::size_t kListBound = 2u << 20;  // the download's bound, in bytes

Text Name(std::size_t i) {
  wchar_t name[32];
  std::swprintf(name, 32, L"p%05zu.github.io", i);
  return name;
}

// A list of `lines` address lines of `per_line` names each, then comments up to `size`.
Text List(std::size_t lines, std::size_t per_line, std::size_t size) {
  Text list = L"# GitHub Host Start\n";
  std::size_t name = 0;
  for (std::size_t l = 0; l < lines; ++l) {
    list += L"185.199.111.200";
    for (std::size_t n = 0; n < per_line; ++n) list += L" " + Name(name++);
    list += L"\n";
  }
  const Text comment = L"# " + Text(200, L'x') + L"\n";
  const Text end = L"# GitHub Host End\n";
  while (list.size() + comment.size() + end.size() <= size) list += comment;
  return list + end;
}

double MedianMs(int runs, const std::function<void()>& run) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto begun = std::chrono::steady_clock::now();
    run();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// One plain pass: every line read and copied.
std::size_t PlainPass(TextView list) {
  Text copy;
  copy.reserve(list.size());
  ForEachLine(list, [&](TextView line, TextView line_break) {
    copy += line;
    copy += line_break;
  });
  return copy.size();
}

// The proof's bookkeeping of `list`, every probe verified in 50 ms but DNS's in 30 ms.
std::size_t Bookkeeping(const HostsLines& list) {
  const NamedAddresses listed = NamedAddressesOf(list);
  DnsAnswers dns;
  for (std::size_t i = 0; i < std::min<std::size_t>(listed.names.size(), 1000); ++i) {
    std::vector<IpAddress>& answers = dns[listed.names[i]];
    for (const char* address : {"185.199.108.153", "185.199.109.153", "185.199.110.153",
                                "2606:50c0:8000::153"}) {
      answers.push_back(*ParseIpAddress(address));
    }
  }
  std::vector<NameResult> results;
  const std::size_t per_name = CandidatesPerName(listed.names.size());
  std::vector<NameCandidates> all = CandidatesBeforeDns(listed, {}, per_name);
  for (std::size_t i = 0; i < all.size(); ++i) {
    NameCandidates& entry = all[i];
    AddCandidatesAfterDns(entry, listed.addresses[i], &dns[entry.name], per_name);
    NameResult result{std::move(entry.name), {}, std::nullopt, std::nullopt};
    for (const Candidate& candidate : entry.candidates) {
      const long ms = candidate.source == CandidateSource::kDns ? 30 : 50;
      result.candidates.push_back({candidate, ProbeOutcome{std::chrono::milliseconds(ms)}});
    }
    Choose(result);
    results.push_back(std::move(result));
  }
  const Text written = PinAddresses(list, PlanPins(list, results));
  return written.size() + Summarize(results).addresses;
}

}  // namespace
}  // namespace hostwick

int main(int argc, char** argv) {
  using namespace hostwick;
  int runs = 9;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  }
  // About 21 bytes a line, each a name of its own: refused at the name past the bound.
  Text refused = L"# GitHub Host Start\n";
  for (std::size_t i = 0; refused.size() + 40 < kListBound; ++i) {
    refused += L"185.199.111.200 " + Name(i % 100000) + L"\n";
  }
  refused += L"# GitHub Host End\n";
  // The most names the bound takes, 14 to a line, padded with comments to the download's bound.
  constexpr std::size_t kLines = kMaxListNames / 14;
  const Text taken = List(kLines, 14, kListBound);

  volatile std::size_t sink = 0;
  std::printf("%-58s %10s %10s %7s\n", "step, list", "median", "one pass", "ratio");
  const auto row = [&](const char* what, TextView list, const std::function<void()>& step) {
    const double ms = MedianMs(runs, step);
    const double pass = MedianMs(runs, [&] { sink = sink + PlainPass(list); });
    std::printf("%-58s %7.2f ms %7.2f ms %6.2fx\n", what, ms, pass, ms / pass);
  };
  row("cleaning, 2 MiB of one-name lines: refused at name 257", refused, [&] {
    try {
      sink = sink + CleanDownloadedList(refused).list.text().size();
    } catch (const Failure&) {
      sink = sink + 1;
    }
  });
  row("cleaning, 18 lines of 14 names and comments to 2 MiB", taken,
      [&] { sink = sink + CleanDownloadedList(taken).list.text().size(); });
  const HostsLines cleaned = CleanDownloadedList(taken).list;
  row("bookkeeping of that list, 252 names, 6 candidates each", cleaned.text(),
      [&] { sink = sink + Bookkeeping(cleaned); });
  // The same per name on lists of a quarter and a half as many lines: linear if it stays.
  for (std::size_t lines : {kLines / 4, kLines / 2, kLines}) {
    const HostsLines list = CleanDownloadedList(List(lines, 14, kListBound)).list;
    const double ms = MedianMs(runs, [&] { sink = sink + Bookkeeping(list); });
    std::printf("bookkeeping, %3zu lines of 14 names: %.2f ms, %.0f ns a name\n", lines, ms,
                ms * 1e6 / static_cast<double>(lines * 14));
  }
  return 0;
}
