// The update's local work on a large hosts file under the Win32 store: read, merge and atomic
// replace, beside a copy of the same file that reaches the disk too (CopyFileW, then
// FlushFileBuffers on the copy), all measured in the same run. The store flushes the new file
// before it moves it into place, so the flushed copy is the limit the target is held to; the
// plain copy's time is shown beside it. Also the update's peak memory beside the file's size.
//
//   update_file_benchmark [--size-mb N] [--runs N] [--dir FOLDER]
//
// FOLDER defaults to the temporary folder; Z:\dev\shm puts the files in memory (tmpfs), which
// takes the disk's write-back out of both figures.
//
// Every run starts from a freshly written file whose block is about 3 KB; the downloaded list
// makes the block grow by about 100 characters in one series and shrink in the other, so that
// both directions of the merge are measured.

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bench/hosts_fixture.h"
#include "bench/stopwatch_win.h"
#include "platform/failure.h"
#include "platform/win32_platform.h"
#include "testing/fake_platform.h"
#include "update/fake_update_view.h"
#include "update/update_hosts.h"

namespace hostwick::bench {
namespace {

constexpr double kTimeTarget = 1.5;
constexpr double kMemoryTarget = 4.0;

[[noreturn]] void Die(const char* what) {
  std::fprintf(stderr, "%s failed: error %lu\n", what, ::GetLastError());
  std::exit(1);
}

// Writes a hosts file of about `size` bytes with the update's block in its middle, a megabyte
// at a time, so that making it leaves no trace in the peak memory measured afterwards.
void WriteHostsFile(const Text& path, std::size_t size) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Die("CreateFileW");
  std::size_t written = 0;
  bool block_written = false;
  Bytes chunk;
  while (written < size) {
    chunk.clear();
    if (!block_written && written >= size / 2) {
      chunk = OldBlock();
      block_written = true;
    }
    AppendFillerLines(chunk, std::min<std::size_t>(1 << 20, size - written));
    DWORD done = 0;
    if (!::WriteFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &done, nullptr)) {
      Die("WriteFile");
    }
    written += chunk.size();
  }
  if (!block_written) {
    chunk = OldBlock();
    DWORD done = 0;
    if (!::WriteFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &done, nullptr)) {
      Die("WriteFile");
    }
  }
  ::CloseHandle(file);
}

// A backup that keeps nothing, so that the figures are those of the hosts file's own read, merge
// and replace.
class NoBackup final : public HostsFileStore {
 public:
  Bytes ReadAll() override { return {}; }
  std::optional<Bytes> ReadExisting() override { return std::nullopt; }
  using HostsFileStore::ReplaceAll;
  void ReplaceAll(std::span<const BytesView>) override {}
  void Remove() override {}
};

// Runs the whole update with the real store and decoder; the download, the backup and the DNS
// flush are stand-ins, since only the local work on the hosts file is measured.
void Update(const Text& path, const Bytes& list_utf8) {
  testing::Journal journal;
  testing::FakeHttpClient http(journal);
  http.response = {200, list_utf8};
  testing::FakeRandom random;
  testing::FakeClock clock;
  testing::FakeProcessLauncher launcher(journal);
  testing::FakeUpdateView view(journal);
  const std::unique_ptr<TextDecoder> decoder = MakeWin32TextDecoder();
  const std::unique_ptr<HostsFileStore> store = MakeWin32HostsFileStore(path);
  const std::unique_ptr<CodePageEncoder> encoder = MakeWin32CodePageEncoder();
  NoBackup backup;
  // Every probe is refused at once: only the local work is measured.
  testing::FakeAddressProber prober;
  testing::FakeDnsClient dns;
  testing::FakeProxyRoutes proxy;
  BackgroundWork work;  // ends before the fakes it runs requests and probes on
  UpdateHosts({{http, *decoder, random, clock, work},
               {*store, backup, *encoder, launcher},
               {prober, dns, clock, random, work},
               proxy},
              view);
}

// Writes what the system still holds of the file at `path` to the disk.
void FlushToDisk(const Text& path) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Die("CreateFileW");
  if (!::FlushFileBuffers(file)) Die("FlushFileBuffers");
  ::CloseHandle(file);
}

PROCESS_MEMORY_COUNTERS Memory() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters))) {
    Die("GetProcessMemoryInfo");
  }
  return counters;
}

Bytes Utf8List(int growth) {
  const Text list = MakeDownloadedList(growth);
  return Bytes(list.begin(), list.end());  // ASCII
}

int Run(std::size_t size, int runs, Text base) {
  if (base.empty()) {
    wchar_t temp[MAX_PATH];
    if (!::GetTempPathW(MAX_PATH, temp)) Die("GetTempPathW");
    base = temp;
  }
  if (base.back() != L'\\') base += L'\\';
  const Text folder = base + L"hostwick-bench-" + std::to_wstring(::GetCurrentProcessId());
  if (!::CreateDirectoryW(folder.c_str(), nullptr)) Die("CreateDirectoryW");
  const Text hosts = folder + L"\\hosts";
  const Text copy = folder + L"\\hosts.copy";
  const Bytes growing = Utf8List(100);
  const Bytes shrinking = Utf8List(-100);

  // Peak memory of one update, from a process that has held nothing large before it.
  WriteHostsFile(hosts, size);
  const PROCESS_MEMORY_COUNTERS before = Memory();
  Update(hosts, growing);
  const PROCESS_MEMORY_COUNTERS after = Memory();
  const double peak_working_set =
      static_cast<double>(after.PeakWorkingSetSize) - static_cast<double>(before.WorkingSetSize);

  std::vector<double> copy_times, flushed_copy_times, grow_times, shrink_times;
  for (int run = 0; run < runs; ++run) {
    // Like the update, the copy replaces a file that exists: both pay for freeing its blocks.
    WriteHostsFile(hosts, size);
    double start = Seconds();
    if (!::CopyFileW(hosts.c_str(), copy.c_str(), FALSE)) Die("CopyFileW");
    copy_times.push_back(Seconds() - start);
    FlushToDisk(copy);
    flushed_copy_times.push_back(Seconds() - start);

    start = Seconds();
    Update(hosts, growing);
    grow_times.push_back(Seconds() - start);

    WriteHostsFile(hosts, size);
    start = Seconds();
    Update(hosts, shrinking);
    shrink_times.push_back(Seconds() - start);
  }
  ::DeleteFileW(copy.c_str());
  ::DeleteFileW(hosts.c_str());
  ::RemoveDirectoryW(folder.c_str());

  const double copy_median = Median(copy_times);
  const double flushed_copy_median = Median(flushed_copy_times);
  const double mb = static_cast<double>(size) / (1 << 20);
  std::printf("hosts file: %.1f MB in %ls, %d run(s) each, medians\n", mb, folder.c_str(), runs);
  std::printf("%-26s %10s %11s %7s %10s %7s  %s\n", "", "time", "copy+flush", "ratio",
              "CopyFileW", "ratio", "target");
  bool met = true;
  for (const auto& [name, times] :
       {std::pair{"update, block grows", &grow_times}, std::pair{"update, block shrinks", &shrink_times}}) {
    const double time = Median(*times);
    const double ratio = time / flushed_copy_median;
    met = met && ratio <= kTimeTarget;
    std::printf("%-26s %7.1f ms %8.1f ms %6.2fx %7.1f ms %6.2fx  <= %.1fx of copy+flush: %s\n",
                name, time * 1e3, flushed_copy_median * 1e3, ratio, copy_median * 1e3,
                time / copy_median, kTimeTarget, ratio <= kTimeTarget ? "met" : "MISSED");
  }
  const double file = static_cast<double>(size);
  std::printf("%-26s %7.1f MB %8.1f MB %6.2fx %10s %7s  <= %.0fx of the file: %s\n",
              "peak working set, growing", peak_working_set / (1 << 20), mb,
              peak_working_set / file, "", "", kMemoryTarget,
              peak_working_set / file <= kMemoryTarget ? "met" : "MISSED");
  // The working set's peak is what Wine reports faithfully (the process's resident peak); its
  // PeakPagefileUsage does not follow allocations.
  met = met && peak_working_set / file <= kMemoryTarget;
  if (!met) std::printf("At least one target was missed.\n");
  return 0;
}

}  // namespace
}  // namespace hostwick::bench

int wmain(int argc, wchar_t** argv) {
  std::size_t size_mb = 64;
  int runs = 5;
  hostwick::Text folder;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::wcscmp(argv[i], L"--size-mb") == 0) {
      size_mb = std::wcstoul(argv[i + 1], nullptr, 10);
    } else if (std::wcscmp(argv[i], L"--dir") == 0) {
      folder = argv[i + 1];
    } else if (std::wcscmp(argv[i], L"--runs") == 0) {
      runs = static_cast<int>(std::wcstol(argv[i + 1], nullptr, 10));
    } else {
      std::fprintf(stderr, "usage: update_file_benchmark [--size-mb N] [--runs N] [--dir FOLDER]\n");
      return 2;
    }
  }
  if (size_mb == 0 || runs < 1) {
    std::fprintf(stderr, "--size-mb and --runs must be positive\n");
    return 2;
  }
  try {
    return hostwick::bench::Run(size_mb << 20, runs, folder);
  } catch (const hostwick::Failure& failure) {
    std::fprintf(stderr, "update failed: %ld %s\n", failure.number(), failure.what());
    return 1;
  }
}
