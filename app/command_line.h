#pragma once

#include <optional>
#include <span>
#include <vector>

#include "app/app_services.h"
#include "app/automatic_run.h"
#include "app/failure_text.h"
#include "app/proof_texts.h"
#include "app/status_text.h"
#include "app/texts.h"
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
    {L"check", HostsCommand::kCheck},
    {L"refresh", HostsCommand::kRefresh},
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
  // For kUsage: the first argument the program did not understand, as it was written.
  Text not_understood;
};

// Reads the arguments that follow the program's name.
StartRequest ParseCommandLine(std::span<const Text> arguments);

// kUsageText (app/texts.h), after a line that names the argument the program did not understand
// when there is one.
Text UsageText(TextView not_understood = {});

// Where a command run without a window prints its one line.
class LineWriter {
 public:
  virtual ~LineWriter() = default;

  // Writes `line` and a line break; must not throw.
  virtual void WriteLine(const Text& line) noexcept = 0;
};

// A command's outcome held in memory, for a run without a window: the steps and the working
// copy have no one to be shown to.
class HeadlessUpdateView final : public UpdateView {
 public:
  void ShowStep(UpdateStep, const Text&) override {}
  void SetWorkingCopy(const Text&) override {}
  void ShowOutcome(const CommandOutcome& outcome) override { outcome_ = outcome; }
  void ShowCheck(std::span<const CheckRow> rows, bool through_proxy) override {
    check_.emplace(rows.begin(), rows.end());
    check_through_proxy_ = through_proxy;
  }

  // The outcome shown; nullopt while none has been.
  const std::optional<CommandOutcome>& outcome() const { return outcome_; }
  // The check's table shown; nullopt while none has been.
  const std::optional<std::vector<CheckRow>>& check() const { return check_; }
  // What the check said of a proxy.
  bool check_through_proxy() const { return check_through_proxy_; }

 private:
  std::optional<CommandOutcome> outcome_;
  std::optional<std::vector<CheckRow>> check_;
  bool check_through_proxy_ = false;
};

// Runs `command` without a window, writes its outcome's text (OutcomeConsoleText; for the
// check, its table) or its failure's line (FailureLine, with the system's `words`) to `out` and
// returns the exit code: kSuccessExitCode or kFailureExitCode; the check's that ran is
// CheckExitCode's. A restore or removal with nothing to act on writes NothingToDoText and
// returns kNothingToDoExitCode. A `listener` hears the outcome or the failure before the line
// is written.
int RunCommandWithoutWindow(HostsCommand command, const AppServices& services, LineWriter& out,
                            SystemWords words, CommandEndListener* listener = nullptr) noexcept;

// The same for "/daily on" or "/daily off", with DailyUpdateSwitchedText.
int RunDailySwitchWithoutWindow(DailySwitch which, const AppServices& services,
                                LineWriter& out, SystemWords words) noexcept;

}  // namespace hostwick
