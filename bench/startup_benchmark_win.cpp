// Times how long a program takes from its start until its first visible window, beside a
// baseline program (and, when given, a build of the program from before a change), in runs:
// each run starts each of them once, which one first taking turns. The ratio of a run's two
// times is what the target holds: both were measured a moment apart, so a busy spell on a
// shared machine slows both. Prints the median ratio and how widely the runs spread around it,
// and the medians of the times; with a build before, its ratio to the program's too.
//
//   startup_benchmark [--runs N] PROGRAM BASELINE [BEFORE]      (N runs, 15 unless given)
//
// Paths may be Unix paths when run under Wine. Each program is started once more, untimed,
// before the runs, so that neither pays for loading files into the cache.

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "bench/stopwatch_win.h"

namespace {

using hostwick::bench::Median;
using hostwick::bench::Quantile;
using hostwick::bench::Seconds;

constexpr double kTarget = 1.2;
constexpr DWORD kShowTimeoutMs = 30000;
// ERROR_ELEVATION_REQUIRED, which MinGW's headers lack.
constexpr DWORD kErrorElevationRequired = 740;

// Under Wine, drive Z: is the Unix root.
std::wstring WindowsPath(std::wstring path) {
  if (!path.empty() && path[0] == L'/') {
    std::replace(path.begin(), path.end(), L'/', L'\\');
    path = L"Z:" + path;
  }
  return path;
}

struct Search {
  DWORD process_id;
  HWND found;
};

BOOL CALLBACK FindVisibleWindow(HWND window, LPARAM context) {
  Search& search = *reinterpret_cast<Search*>(context);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (owner == search.process_id && ::IsWindowVisible(window)) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

// Starts `path`; falls back to the shell when the program's manifest asks for elevation.
HANDLE Start(const std::wstring& path, DWORD& process_id) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  std::wstring command_line = L"\"" + path + L"\"";
  if (::CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       nullptr, &startup, &process)) {
    ::CloseHandle(process.hThread);
    process_id = process.dwProcessId;
    return process.hProcess;
  }
  if (::GetLastError() != kErrorElevationRequired) return nullptr;
  SHELLEXECUTEINFOW execute{};
  execute.cbSize = sizeof(execute);
  execute.fMask = SEE_MASK_NOCLOSEPROCESS;
  execute.lpFile = path.c_str();
  execute.nShow = SW_SHOWNORMAL;
  if (!::ShellExecuteExW(&execute) || !execute.hProcess) return nullptr;
  process_id = ::GetProcessId(execute.hProcess);
  return execute.hProcess;
}

// Returns the seconds from the start of `path` until it shows a window, or a negative value
// when it could not be started, ended first or showed none in time. The program is closed
// again before this returns.
double TimeToWindow(const std::wstring& path) {
  const double start = Seconds();
  DWORD process_id = 0;
  const HANDLE process = Start(path, process_id);
  if (!process) {
    std::fprintf(stderr, "%ls could not be started: error %lu\n", path.c_str(), ::GetLastError());
    return -1;
  }
  Search search{process_id, nullptr};
  double shown = -1;
  while (Seconds() - start < kShowTimeoutMs / 1000.0) {
    ::EnumWindows(FindVisibleWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found) {
      shown = Seconds() - start;
      break;
    }
    if (::WaitForSingleObject(process, 1) == WAIT_OBJECT_0) break;
  }
  if (shown < 0) std::fprintf(stderr, "%ls showed no window\n", path.c_str());
  if (search.found) ::PostMessageW(search.found, WM_CLOSE, 0, 0);
  if (::WaitForSingleObject(process, 5000) != WAIT_OBJECT_0) {
    ::TerminateProcess(process, 1);
    ::WaitForSingleObject(process, 5000);
  }
  ::CloseHandle(process);
  return shown;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int runs = 15;
  std::vector<std::wstring> programs;
  for (int i = 1; i < argc; ++i) {
    if (std::wcscmp(argv[i], L"--runs") == 0 && i + 1 < argc) {
      runs = static_cast<int>(std::wcstol(argv[++i], nullptr, 10));
    } else {
      programs.push_back(WindowsPath(argv[i]));
    }
  }
  if (programs.size() < 2 || programs.size() > 3 || runs < 1) {
    std::fprintf(stderr, "usage: startup_benchmark [--runs N] PROGRAM BASELINE [BEFORE]\n");
    return 2;
  }
  const int count = static_cast<int>(programs.size());

  for (const std::wstring& program : programs) {
    if (TimeToWindow(program) < 0) return 1;
  }
  std::vector<double> times[3];
  std::vector<double> ratios;
  std::vector<double> ratios_to_before;
  for (int run = 0; run < runs; ++run) {
    // Rotate which goes first, so that none always follows another's exit.
    double timed[3] = {};
    for (int k = 0; k < count; ++k) {
      const int which = (run + k) % count;
      timed[which] = TimeToWindow(programs[which]);
      if (timed[which] < 0) return 1;
      times[which].push_back(timed[which]);
    }
    ratios.push_back(timed[0] / timed[1]);
    if (count == 3) ratios_to_before.push_back(timed[0] / timed[2]);
  }

  // How widely `values` spread: the middle half of them, and all of them.
  auto print_spread = [](const char* format, const std::vector<double>& values) {
    std::printf(format, Quantile(values, 0.25), Quantile(values, 0.75), Quantile(values, 0),
                Quantile(values, 1));
  };
  auto milliseconds = [](std::vector<double> values) {
    for (double& value : values) value *= 1e3;
    return values;
  };
  std::printf("start until the window shows, %d run(s) of each\n", runs);
  const char* const times_format = "  quartiles %.1f-%.1f ms, range %.1f-%.1f ms";
  std::printf("%-15s median %6.1f ms", "program", Median(times[0]) * 1e3);
  print_spread(times_format, milliseconds(times[0]));
  std::printf("  %ls\n", programs[0].c_str());
  std::printf("%-15s median %6.1f ms", "minimal window", Median(times[1]) * 1e3);
  print_spread(times_format, milliseconds(times[1]));
  std::printf("  %ls\n", programs[1].c_str());
  if (count == 3) {
    std::printf("%-15s median %6.1f ms", "build before", Median(times[2]) * 1e3);
    print_spread(times_format, milliseconds(times[2]));
    std::printf("  %ls\n", programs[2].c_str());
  }
  const double ratio = Median(ratios);
  std::printf("ratio %.3fx, the median of the runs' ratios to the minimal window;", ratio);
  print_spread(" quartiles %.2f-%.2fx, range %.2f-%.2fx\n", ratios);
  if (count == 3) {
    std::printf("ratio %.3fx to the build before, the median of the runs' ratios;",
                Median(ratios_to_before));
    print_spread(" quartiles %.2f-%.2fx, range %.2f-%.2fx\n", ratios_to_before);
  }
  std::printf("<= %.1fx: %s\n", kTarget, ratio <= kTarget ? "met" : "MISSED");
  return 0;
}
