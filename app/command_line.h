#pragma once

#include <span>

#include "daily/daily_update.h"
#include "platform/failure.h"
#include "platform/text.h"
#include "update/app_services.h"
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
    {L"check", HostsCommand::kCheck},
};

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
    L"Usage: Hostwick.exe [/update | /remove | /restore | /check]\r\n"
    L"       Hostwick.exe /daily on | /daily off\r\n"
    L"\r\n"
    L"  /update   downloads the list and merges it into the hosts file\r\n"
    L"  /remove   takes the GitHub block out of the hosts file\r\n"
    L"  /restore  puts back the hosts file as it was before the latest change\r\n"
    L"  /check    tests the block's addresses from here and prints a table\r\n"
    L"  /daily on | off  turns the daily update by the Task Scheduler on or off\r\n"
    L"\r\n"
    L"Without a switch the window opens. A switch runs without a window and ends\r\n"
    L"with exit code 0 on success, 1 on failure (/check: 1 when a name failed).\r\n";

// Returns kUsageText.
Text UsageText();

// Where a command run without a window prints its one line.
class LineWriter {
 public:
  virtual ~LineWriter() = default;

  // Writes `line` and a line break; must not throw.
  virtual void WriteLine(const Text& line) noexcept = 0;
};

// A command's status held in memory, for a run without a window: the steps and the working
// copy have no one to be shown to. An update's status is its console text (UpdatedConsoleText),
// a check's the table.
class HeadlessUpdateView final : public UpdateView {
 public:
  void ShowStep(UpdateStep, const Text&) override {}
  void SetWorkingCopy(const Text&) override {}
  void SetStatus(const Text& text) override { status_ = text; }
  void ShowUpdated(const UpdateReport& report) override;
  void ShowCheck(std::span<const CheckRow> rows) override;

  const Text& status() const { return status_; }
  // The check's exit code (CheckExitCode), once ShowCheck has been called.
  int check_exit_code() const { return check_exit_code_; }

 private:
  Text status_;
  int check_exit_code_ = 1;
};

// The line a failed command prints: "Error <number>: <description>", on one line.
Text FailureLine(const Failure& failure);

// Runs `command` without a window, writes its success text or its failure's line to `out` and
// returns the exit code: kSuccessExitCode or kFailureExitCode.
int RunCommandWithoutWindow(HostsCommand command, const AppServices& services,
                            LineWriter& out) noexcept;

// The same for "/daily on" or "/daily off".
int RunDailySwitchWithoutWindow(DailySwitch which, const AppServices& services,
                                LineWriter& out) noexcept;

}  // namespace hostwick
