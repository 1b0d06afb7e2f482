// Hostwick's entry point: builds the Win32 platform, then shows Form1 and runs its message loop,
// or runs the command the command line names without a window.

#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "app/command_line.h"
#include "app/dll_search_win.h"
#include "app/exit_codes.h"
#include "app/failure_report_win.h"
#include "app/main_window_win.h"
#include "app/parent_console_win.h"
#include "app/single_instance_win.h"
#include "hosts/constants.h"
#include "net/net_win.h"
#include "platform/background_work.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/random_source.h"
#include "platform/win32_error_win.h"
#include "platform/win32_platform.h"

// The standard library's default, which would print the exception's demangled type to a
// console this program does not have, brings its 45 KB demangler along; a window program ends
// the same way without it.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

namespace hostwick {
namespace {

// The switch the daily task starts the program with.
Text TaskArgument() { return SwitchArgument(HostsCommand::kRefresh); }

// The real things the program works on. Requests the program gives up on are left to end on
// their own, so what they use lives until the process ends: those are never destroyed, nor is
// the owner of the threads they run on, whose end would wait for them.
struct Platform {
  BackgroundWork& work = *new BackgroundWork;
  HttpClient& http = *MakeWinsockHttpClient(work).release();
  TextDecoder& decoder = *MakeWin32TextDecoder().release();
  RandomSource& random = *MakeClockSeededRandom().release();
  Clock& clock = *MakeSteadyClock().release();
  const Text hosts_path = HostsFolder() + L"\\" + Text(HostsFileName);
  std::unique_ptr<HostsFileStore> hosts = MakeWin32HostsFileStore(hosts_path);
  // In the hosts file's own folder, which only administrators can write.
  std::unique_ptr<HostsFileStore> backup =
      MakeWin32HostsFileStore(hosts_path + Text(HostsBackupSuffix));
  std::unique_ptr<CodePageEncoder> encoder = MakeWin32CodePageEncoder();
  std::unique_ptr<ProcessLauncher> launcher = MakeWin32ProcessLauncher();
  std::unique_ptr<TaskScheduler> scheduler = MakeWin32TaskScheduler();
  std::unique_ptr<ProgramInstaller> installer = MakeWin32ProgramInstaller();
  std::unique_ptr<UserSession> session = MakeWin32UserSession();
  // Probes and DNS exchanges the proof gives up on go on with these.
  AddressProber& prober = *MakeSchannelAddressProber().release();
  DnsClient& dns = *MakeWin32DnsClient().release();
  // A question about a PAC script the outcome gives up on goes on with this.
  ProxyRoutes& proxy = *MakeSystemProxyRoutes().release();

  // The daily task runs the update as the command line reads it.
  const Text update_argument = TaskArgument();
  // Under HKLM\SOFTWARE\Hostwick, which only administrators can write.
  std::unique_ptr<RecordStore> automatic_runs = MakeWin32AutomaticRunStore();

  // The one bundle of them that the window and the command line are handed.
  AppServices services{{{http, decoder, random, clock, work},
                        {*hosts, *backup, *encoder, *launcher},
                        {prober, dns, clock, random, work},
                        proxy},
                       {*scheduler, *installer, *session, update_argument, automatic_runs.get()}};

  // Warms the prober up in the background (the TLS library and the root store load from cold
  // in about as long as a handshake takes), so that the first update's probes start warm.
  void WarmUpProber() {
    try {
      work.Start([&prober = prober](const StopToken& stop) {
        try {
          prober.WarmUp(std::chrono::milliseconds(2000), stop);
        } catch (...) {
          // Only a warm-up: the proof warms up again when it starts.
        }
      });
    } catch (const Failure&) {
      // No thread to spare: the proof's own warm-up does it.
    }
  }
};

int RunWindow(HINSTANCE instance, int show) {
  // The manifest asks for version 6 of the common controls; they are loaded only once asked for.
  INITCOMMONCONTROLSEX common_controls{sizeof(common_controls), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&common_controls);

  MessageBoxFailureReport failure_report(SystemDescription);
  try {
    // One window at a time, so that two updates never write the hosts file at once.
    SingleInstance single_instance = ClaimSingleInstance();
    if (!single_instance.lock.IsValid()) {
      BringWindowForward(single_instance.running_window);
      return kSuccessExitCode;
    }

    Platform platform;
    MainWindow window(platform.services, failure_report);
    if (!window.Create(instance)) {
      throw Failure(static_cast<long>(GetLastError()), "The main window cannot be created.");
    }
    window.Show(show);
    platform.WarmUpProber();
    const int exit_code = RunMessageLoop(window);
    // The window has gone and a write under way has ended with it (WM_DESTROY): a start from
    // now on may open its window, though this process takes a while yet to end.
    single_instance.lock.Reset();
    return exit_code;
  } catch (...) {
    // The window could not be made, or its loop failed: there is nothing to try again in.
    failure_report.Show(nullptr, CurrentFailure(), /*offer_retry=*/false);
    return kFailureExitCode;
  }
}

// Runs `command` without any window or message box; its one line goes to the parent's console.
int RunWithoutWindow(HostsCommand command) {
  ParentConsole console;
  try {
    // The same one-at-a-time rule as for the window: no window is brought forward, the command
    // just does not run.
    const SingleInstance single_instance = ClaimSingleInstance();
    if (!single_instance.lock.IsValid()) {
      throw Failure(kAnotherHostwickRuns,
                    "Another Hostwick is running, so this one did not change the hosts file. "
                    "Close its window and try again.");
    }
    Platform platform;
    platform.WarmUpProber();
    // The command the daily task starts leaves its record, made where only administrators can
    // write, for the window to show; its time is the run's start.
    if (SwitchArgument(command) != TaskArgument()) {
      return RunCommandWithoutWindow(command, platform.services, console, SystemDescription);
    }
    AutomaticRunRecorder recorder(*platform.automatic_runs, platform.session->Now(),
                                  CurrentNetworkName(), SystemDescription);
    return RunCommandWithoutWindow(command, platform.services, console, SystemDescription,
                                   &recorder);
  } catch (...) {
    const Failure failure = CurrentFailure();
    // A run of the task's command that could not begin (beside an open window, say) is
    // recorded as failed too, so that the window does not show an older run as the last.
    if (SwitchArgument(command) == TaskArgument()) {
      try {
        AutomaticRunRecorder(*MakeWin32AutomaticRunStore(), MakeWin32UserSession()->Now(),
                             CurrentNetworkName(), SystemDescription)
            .Failed(failure);
      } catch (...) {
        // The record is given up; the line and the exit code still say how the run went.
      }
    }
    console.WriteLine(FailureLine(failure, SystemDescription));
    return kFailureExitCode;
  }
}

// Turns the daily update on or off without a window; its one line goes to the parent's console.
int RunDailyWithoutWindow(DailySwitch which) {
  ParentConsole console;
  try {
    Platform platform;
    return RunDailySwitchWithoutWindow(which, platform.services, console, SystemDescription);
  } catch (...) {
    console.WriteLine(FailureLine(CurrentFailure(), SystemDescription));
    return kFailureExitCode;
  }
}

int ShowUsage(TextView not_understood) {
  ParentConsole console;
  const Text usage = UsageText(not_understood);
  if (console.available()) {
    console.WriteLine(usage);
  } else {
    MessageBoxW(nullptr, usage.c_str(), kProgramName, MB_OK | MB_ICONINFORMATION);
  }
  return kUsageExitCode;
}

}  // namespace
}  // namespace hostwick

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  using hostwick::StartRequest;
  // The C runtime has split the command line by Windows' rules; the first word is the program.
  std::vector<hostwick::Text> arguments;
  for (int i = 1; i < __argc; ++i) arguments.emplace_back(__wargv[i]);
  const StartRequest request = hostwick::ParseCommandLine(arguments);

  // Before anything loads a DLL: the program runs elevated, and its own folder (often Downloads)
  // and the working folder are anyone's to write to.
  try {
    hostwick::RestrictDllSearchToSystemFolder();
  } catch (const hostwick::Failure& failure) {
    if (request.kind == StartRequest::Kind::kCommand ||
        request.kind == StartRequest::Kind::kDaily) {
      hostwick::ParentConsole().WriteLine(
          hostwick::FailureLine(failure, hostwick::SystemDescription));
    } else {
      // Nothing has started that could be tried again.
      hostwick::MessageBoxFailureReport(hostwick::SystemDescription)
          .Show(nullptr, failure, /*offer_retry=*/false);
    }
    return hostwick::kFailureExitCode;
  }

  switch (request.kind) {
    case StartRequest::Kind::kWindow:
      return hostwick::RunWindow(instance, show);
    case StartRequest::Kind::kCommand:
      return hostwick::RunWithoutWindow(request.command);
    case StartRequest::Kind::kDaily:
      return hostwick::RunDailyWithoutWindow(request.daily);
    case StartRequest::Kind::kUsage:
      return hostwick::ShowUsage(request.not_understood);
  }
  return hostwick::kUsageExitCode;
}
