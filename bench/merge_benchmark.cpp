// The list merge beside the cost of copying the same hosts text once with memcpy, measured in
// the same run. Prints Google Benchmark's table, then each merge's ratio to its copy.
//
//   merge_benchmark [--small] [Google Benchmark flags]
//
// --small runs only the 1 KB and 64 KB texts, for a quick check that the program works.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/hosts_fixture.h"
#include "fuzz/merged_text.h"
#include "hosts/hosts_block.h"

namespace hostwick::bench {
namespace {

// Below this size a copy is too cheap for a ratio to mean anything.
constexpr std::size_t kTargetFromSize = 1 << 20;
constexpr double kTargetRatio = 3.0;

std::string SizeName(std::size_t size) {
  if (size >= (1u << 20)) return std::to_string(size >> 20) + "MB";
  return std::to_string(size >> 10) + "KB";
}

// How the new block compares with the old one.
enum class Growth { kShrink = -100, kGrow = 100 };

const char* GrowthName(Growth growth) { return growth == Growth::kGrow ? "grow" : "shrink"; }

// The production path, as UpdateHosts takes it: the list has the cleaning's removals made as
// text (CleanHostsList; the grammar's pass over a sound list changes nothing), converted to the file's code page (plain
// narrowing stands in for the store's conversion: the list is ASCII) and planned into the bytes
// just read, whose kept runs are written out from where they lie.
void MergeBytes(benchmark::State& state, std::size_t size, BlockPlace place, Growth growth) {
  const Bytes current = MakeHostsText(size, place);
  const Text list = MakeDownloadedList(static_cast<int>(growth));
  for (auto _ : state) {
    const Text cleaned = CleanHostsList(list);
    const Bytes encoded(cleaned.begin(), cleaned.end());
    const ByteMergePlan plan = PlanHostsMerge(current, encoded);
    benchmark::DoNotOptimize(plan.middle.data());
    benchmark::DoNotOptimize(plan.tail.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * current.size()));
}

// The merge that builds the whole new text, as text or as bytes.
template <class String>
void MergeCopying(benchmark::State& state, std::size_t size, BlockPlace place, Growth growth) {
  const Bytes bytes = MakeHostsText(size, place);
  const String current(bytes.begin(), bytes.end());
  const Text list = MakeDownloadedList(static_cast<int>(growth));
  for (auto _ : state) {
    const Text cleaned = CleanHostsList(list);
    const String encoded(cleaned.begin(), cleaned.end());
    const auto outcome = MergeHostsBlock(
        std::basic_string_view<typename String::value_type>(current), encoded);
    benchmark::DoNotOptimize(outcome.text.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * current.size()));
}

// One memcpy of `bytes` bytes into a buffer that is already mapped: the least any merge that
// produces a new text must spend.
void Copy(benchmark::State& state, std::size_t bytes) {
  const std::unique_ptr<char[]> from(new char[bytes]);
  const std::unique_ptr<char[]> to(new char[bytes]);
  std::memset(from.get(), 'x', bytes);
  std::memset(to.get(), 0, bytes);
  for (auto _ : state) {
    std::memcpy(to.get(), from.get(), bytes);
    benchmark::DoNotOptimize(to.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// Remembers each benchmark's mean real time per iteration, in nanoseconds.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const double ns = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
      nanoseconds_[run.benchmark_name()] = ns;
    }
  }

  // Returns the time of `name`, or a negative value when it did not run.
  double Nanoseconds(const std::string& name) const {
    const auto it = nanoseconds_.find(name);
    return it == nanoseconds_.end() ? -1 : it->second;
  }

 private:
  std::map<std::string, double> nanoseconds_;
};

struct Pairing {
  std::string merge;
  std::string copy;
  std::size_t size;
  bool on_update_path;  // only the merge the update runs is held to the target
};

}  // namespace
}  // namespace hostwick::bench

int main(int argc, char** argv) {
  using namespace hostwick::bench;

  bool small = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--small") == 0) {
      small = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  int arg_count = static_cast<int>(args.size());
  benchmark::Initialize(&arg_count, args.data());
  if (benchmark::ReportUnrecognizedArguments(arg_count, args.data())) return 2;

  const std::vector<std::size_t> sizes =
      small ? std::vector<std::size_t>{1 << 10, 64 << 10}
            : std::vector<std::size_t>{1 << 10, 1 << 20, 64 << 20};
  std::vector<Pairing> pairings;
  for (const std::size_t size : sizes) {
    const std::string copy_bytes = "copy_bytes/" + SizeName(size);
    const std::string copy_text = "copy_text/" + SizeName(size);
    benchmark::RegisterBenchmark(copy_bytes.c_str(), Copy, size);
    benchmark::RegisterBenchmark(copy_text.c_str(), Copy, size * sizeof(wchar_t));
    for (const BlockPlace place : {BlockPlace::kStart, BlockPlace::kMiddle, BlockPlace::kEnd}) {
      for (const Growth growth : {Growth::kShrink, Growth::kGrow}) {
        std::string suffix = "/";  // built piecewise: g++ 12 warns falsely on "/" + temporary
        suffix.append(SizeName(size)).append("/").append(BlockPlaceName(place));
        suffix.append("/").append(GrowthName(growth));
        benchmark::RegisterBenchmark(("merge_bytes" + suffix).c_str(), MergeBytes, size, place,
                                     growth);
        pairings.push_back({"merge_bytes" + suffix, copy_bytes, size, true});
        // The copying forms are not on the update's path; one case per place is enough.
        if (growth == Growth::kShrink) {
          benchmark::RegisterBenchmark(("merge_bytes_copying" + suffix).c_str(),
                                       MergeCopying<hostwick::Bytes>, size, place, growth);
          pairings.push_back({"merge_bytes_copying" + suffix, copy_bytes, size, false});
          benchmark::RegisterBenchmark(("merge_text" + suffix).c_str(),
                                       MergeCopying<hostwick::Text>, size, place, growth);
          pairings.push_back({"merge_text" + suffix, copy_text, size, false});
        }
      }
    }
  }

  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\n%-34s %12s %12s %8s  %s\n", "merge", "time", "memcpy", "ratio", "target");
  bool missed = false;
  for (const Pairing& p : pairings) {
    const double merge = reporter.Nanoseconds(p.merge);
    const double copy = reporter.Nanoseconds(p.copy);
    if (merge < 0 || copy < 0) continue;  // filtered out
    const double ratio = merge / copy;
    const bool has_target = p.on_update_path && p.size >= kTargetFromSize;
    const bool met = !has_target || ratio <= kTargetRatio;
    missed = missed || !met;
    const char* verdict = !p.on_update_path          ? "none: not the update's path"
                          : p.size < kTargetFromSize ? "none below 1 MB"
                          : met                      ? "<= 3x: met"
                                                     : "<= 3x: MISSED";
    std::printf("%-41s %9.3f us %9.3f us %7.2fx  %s\n", p.merge.c_str(), merge / 1e3,
                copy / 1e3, ratio, verdict);
  }
  if (missed) std::printf("\nAt least one merge missed its target.\n");
  return 0;
}
