#pragma once

#include <span>

#include "daily/daily_update.h"
#include "platform/failure.h"
#include "platform/text.h"
#include "update/hosts_commands.h"
#include "update/update_view.h"

namespace hostwick {

// One switch of the command line, written with '/' or '-' before its name in any letter case.
struct CommandSwitch {
  TextView name;
  HostsCommand command;
};

// The switches the program knows, in the order the usage text lists them.
inline constexpr CommandSwitch kCommandSwitches[] = {
    {L"update", HostsCommand::kUpdate},
    {L"remove", HostsCommand::kRemoveBlock},
    {L"restore", HostsCommand::kRestore},
};

// The argument that runs `command` without a window: "/" and its switch's name.
Text SwitchArgument(HostsCommand command);

// What the program was started to do.
struct StartRequest {
  enum class Kind {
    kWindow,   // no argument: show the window
    kCommand,  // one known switch: run `command` without a window
    kDaily,    // "/daily on" or "/daily off": turn the daily update on or off without a window
    kUsage,    // anything else: show the usage text
  };
  Kind kind = Kind::kWindow;
  HostsCommand command = HostsCommand::kUpdate;
  DailySwitch daily = DailySwitch::kOn;
};

// Reads the arguments that follow the program's name.
StartRequest ParseCommandLine(std::span<const Text> arguments);

// The usage text: the program's synopsis, one line for each of kCommandSwitches in their order
// and what the exit codes say, lines ending in CR LF and within a console's 80 columns. Written
// out rather than built from the table: building it took 11 KB of the program.
inline constexpr TextView kUsageText =
    L"Usage: Hostwick.exe [/update | /remove | /restore | /daily on | /daily off]\r\n"
    L"\r\n"
    L"  /update   downloads the list and merges it into the hosts file\r\n"
    L"  /remove   takes the GitHub block out of the hosts file\r\n"
    L"  /restore  puts back the hosts file as it was before the latest change\r\n"
    L"  /daily on | off  turns the daily update by the Task Scheduler on or off\r\n"
    L"\r\n"
    L"Without a switch the window opens. A switch runs without a window and ends\r\n"
    L"with exit code 0 on success, 1 on failure.\r\n";

// Returns kUsageText.
Text UsageText();

// Where a command run without a window prints its one line.
class LineWriter {
 public:
  virtual ~LineWriter() = default;

  // Writes `line` and a line break; must not throw.
  virtual void WriteLine(const Text& line) noexcept = 0;
};

// An update's working copy and status held in memory, for a run without a window.
class HeadlessUpdateView final : public UpdateView {
 public:
  Text WorkingCopy() override { return working_copy_; }
  void SetWorkingCopy(const Text& text) override { working_copy_ = text; }
  void SetStatus(const Text& text) override { status_ = text; }

  const Text& status() const { return status_; }

 private:
  Text working_copy_;
  Text status_;
};

// The line a failed command prints: "Error <number>: <description>", on one line.
Text FailureLine(const Failure& failure);

// Runs `command` without a window, writes its success text or its failure's line to `out` and
// returns the exit code: kSuccessExitCode or kFailureExitCode.
int RunCommandWithoutWindow(HostsCommand command, HostsServices services,
                            LineWriter& out) noexcept;

// The same for "/daily on" or "/daily off".
int RunDailySwitchWithoutWindow(DailySwitch which, DailyUpdateServices services,
                                LineWriter& out) noexcept;

}  // namespace hostwick
