// Hostwick's entry point: builds the Win32 platform, shows Form1 and runs its message loop.

#include <windows.h>

#include <commctrl.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "app/current_failure.h"
#include "app/dll_search_win.h"
#include "app/failure_report_win.h"
#include "app/main_window_win.h"
#include "app/single_instance_win.h"
#include "platform/clock.h"
#include "platform/random_source.h"
#include "platform/win32_platform.h"
#include "update/constants.h"

// The standard library's default, which would print the exception's demangled type to a
// console this program does not have, brings its 45 KB demangler along; a window program ends
// the same way without it.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  // Before anything loads a DLL: the program runs elevated, and its own folder (often Downloads)
  // and the working folder are anyone's to write to.
  try {
    hostwick::RestrictDllSearchToSystemFolder();
  } catch (const hostwick::Failure& failure) {
    hostwick::MessageBoxFailureReport().Show(nullptr, failure);
    return hostwick::kFailureExitCode;
  }

  // The manifest asks for version 6 of the common controls; they are loaded only once asked for.
  INITCOMMONCONTROLSEX common_controls{sizeof(common_controls), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&common_controls);

  hostwick::MessageBoxFailureReport failure_report;
  try {
    // One window at a time, so that two updates never write the hosts file at once.
    const hostwick::ScopedHandle single_instance = hostwick::ClaimSingleInstance();
    if (!single_instance.IsValid()) {
      hostwick::BringRunningWindowForward();
      return 0;
    }

    // Requests the window gives up on are left to end on their own, so what they use lives
    // until the process ends: these are never destroyed.
    auto& http = *hostwick::MakeWinInetHttpClient().release();
    auto& decoder = *hostwick::MakeWin32TextDecoder().release();
    auto& random = *hostwick::MakeClockSeededRandom().release();
    auto& clock = *hostwick::MakeSteadyClock().release();
    auto hosts = hostwick::MakeWin32HostsFileStore(hostwick::Text(hostwick::HostsFilePath));
    auto launcher = hostwick::MakeWin32ProcessLauncher();

    hostwick::MainWindow window(
        {http, decoder, random, clock, *hosts, *launcher, failure_report});
    if (!window.Create(instance)) {
      throw hostwick::Failure(static_cast<long>(GetLastError()),
                              L"The main window cannot be created.");
    }
    window.Show(show);
    return hostwick::RunMessageLoop(window);
  } catch (...) {
    failure_report.Show(nullptr, hostwick::CurrentFailure());
    return hostwick::kFailureExitCode;
  }
}
