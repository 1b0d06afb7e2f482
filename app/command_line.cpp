#include "app/command_line.h"

#include <optional>

#include "app/exit_codes.h"
#include "app/proof_texts.h"
#include "platform/failure.h"

namespace hostwick {
namespace {

// The name of a switch written "/name" or "-name"; nullopt for any other argument.
std::optional<TextView> SwitchName(TextView argument) {
  if (argument.size() < 2 || (argument[0] != L'/' && argument[0] != L'-')) return std::nullopt;
  return argument.substr(1);
}

}  // namespace

StartRequest ParseCommandLine(std::span<const Text> arguments) {
  if (arguments.empty()) return {StartRequest::Kind::kWindow};
  const StartRequest usage{StartRequest::Kind::kUsage};
  if (arguments.size() == 2) {
    const std::optional<TextView> name = SwitchName(arguments[0]);
    const std::optional<DailySwitch> which = ParseDailySwitch(arguments[1]);
    if (!name || !EqualsIgnoringAsciiCase(*name, L"daily") || !which) return usage;
    StartRequest daily{StartRequest::Kind::kDaily};
    daily.daily = *which;
    return daily;
  }
  if (arguments.size() != 1) return usage;
  const std::optional<TextView> name = SwitchName(arguments[0]);
  if (!name) return usage;
  for (const CommandSwitch& known : kCommandSwitches) {
    if (EqualsIgnoringAsciiCase(*name, known.name)) {
      return {StartRequest::Kind::kCommand, known.command};
    }
  }
  return usage;
}

Text SwitchArgument(HostsCommand command) {
  for (const CommandSwitch& known : kCommandSwitches) {
    if (known.command == command) return L"/" + Text(known.name);
  }
  return {};
}

Text UsageText() { return Text(kUsageText); }

namespace {

// Runs `run`, which returns the text of its outcome, and writes its one line: that text, or the
// failure's.
template <class Run>
int RunWritingOneLine(Run run, LineWriter& out, SystemWords words) noexcept {
  try {
    out.WriteLine(run());
    return kSuccessExitCode;
  } catch (...) {
    try {
      out.WriteLine(FailureLine(CurrentFailure(), words));
    } catch (...) {
      // Not even the line could be built; the exit code still says the command failed.
    }
    return kFailureExitCode;
  }
}

}  // namespace

int RunDailySwitchWithoutWindow(DailySwitch which, const AppServices& services,
                                LineWriter& out, SystemWords words) noexcept {
  return RunWritingOneLine(
      [&] { return DailyUpdateSwitchedText(RunDailySwitch(which, services.daily)); }, out, words);
}

int RunCommandWithoutWindow(HostsCommand command, const AppServices& services, LineWriter& out,
                            SystemWords words) noexcept {
  // NOT YET DONE, a seam: the task's runs are "/refresh"; the record of each (what the
  // re-proof decided, view.outcome()->refresh, what the update changed or the failure's first
  // line, and the network's name) is to be written from here through the daily layer's
  // record of runs once that exists. Until then no run is recorded.
  HeadlessUpdateView view;
  const int code = RunWritingOneLine(
      [&] {
        RunHostsCommand(command, services, view);
        // A command that ends without showing its outcome has not done what it says: value()
        // throws, and the line says the program failed rather than claim a success.
        if (command == HostsCommand::kCheck) {
          Text table = CheckTableText(view.check().value(), view.check_through_proxy());
          // The console's line ends with a line break of its own.
          if (table.ends_with(L"\r\n")) table.resize(table.size() - 2);
          return table;
        }
        return OutcomeConsoleText(view.outcome().value(), words);
      },
      out, words);
  // A check that ran says by its code whether every pair of the block verified.
  return command == HostsCommand::kCheck && code == kSuccessExitCode
             ? CheckExitCode(*view.check())
             : code;
}

}  // namespace hostwick
