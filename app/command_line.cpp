#include "app/command_line.h"

#include <algorithm>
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
  StartRequest request;
  if (arguments.empty()) return request;
  const auto usage = [&](std::size_t not_understood) {
    request.kind = StartRequest::Kind::kUsage;
    request.not_understood = arguments[std::min(not_understood, arguments.size() - 1)];
    return request;
  };
  const std::optional<TextView> name = SwitchName(arguments[0]);
  if (!name) return usage(0);
  if (EqualsIgnoringAsciiCase(*name, L"daily")) {
    // "/daily" alone names the switch that wants its word.
    if (arguments.size() < 2) return usage(0);
    const std::optional<DailySwitch> which = ParseDailySwitch(arguments[1]);
    if (!which) return usage(1);
    if (arguments.size() > 2) return usage(2);
    request.kind = StartRequest::Kind::kDaily;
    request.daily = *which;
    return request;
  }
  for (const CommandSwitch& known : kCommandSwitches) {
    if (EqualsIgnoringAsciiCase(*name, known.name)) {
      if (arguments.size() > 1) return usage(1);
      request.kind = StartRequest::Kind::kCommand;
      request.command = known.command;
      return request;
    }
  }
  return usage(0);
}

Text SwitchArgument(HostsCommand command) {
  for (const CommandSwitch& known : kCommandSwitches) {
    if (known.command == command) return L"/" + Text(known.name);
  }
  return {};
}

Text UsageText(TextView not_understood) {
  if (not_understood.empty()) return Text(kUsageText);
  return kNotUnderstoodBefore + Text(not_understood) + L"\r\n\r\n" + kUsageText;
}

namespace {

// Runs `run`, which returns the text of its outcome, and writes its one line: that text, or the
// failure's.
template <class Run>
int RunWritingOneLine(Run run, LineWriter& out, SystemWords words,
                      CommandEndListener* listener = nullptr) noexcept {
  try {
    out.WriteLine(run());
    return kSuccessExitCode;
  } catch (...) {
    try {
      const Failure failure = CurrentFailure();
      if (listener) listener->Failed(failure);
      out.WriteLine(FailureLine(failure, words));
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
      [&] {
        return SwitchDailyUpdate(
            [which](DailyUpdateServices daily) { return RunDailySwitch(which, daily); },
            services.daily);
      },
      out, words);
}

int RunCommandWithoutWindow(HostsCommand command, const AppServices& services, LineWriter& out,
                            SystemWords words, CommandEndListener* listener) noexcept {
  HeadlessUpdateView view;
  bool nothing_to_do = false;
  const int code = RunWritingOneLine(
      [&] {
        try {
          RunHostsCommand(command, services, view);
        } catch (const Failure& failure) {
          // Nothing to act on is no failure: the line says so, and the code of its own.
          std::optional<Text> line = NothingToDoText(failure);
          if (!line) throw;
          nothing_to_do = true;
          return *std::move(line);
        }
        // A command that ends without showing its outcome has not done what it says: value()
        // throws, and the line says the program failed rather than claim a success.
        if (command == HostsCommand::kCheck) {
          Text table = CheckTableText(view.check().value(), CheckTableFor::kConsole,
                                      view.check_through_proxy());
          // The console's line ends with a line break of its own.
          if (table.ends_with(L"\r\n")) table.resize(table.size() - 2);
          return table;
        }
        const CommandOutcome& outcome = view.outcome().value();
        if (listener) listener->Ended(outcome);
        return OutcomeConsoleText(outcome, words);
      },
      out, words, listener);
  if (nothing_to_do && code == kSuccessExitCode) return kNothingToDoExitCode;
  // A check that ran says by its code whether every pair of the block verified.
  return command == HostsCommand::kCheck && code == kSuccessExitCode
             ? CheckExitCode(*view.check())
             : code;
}

}  // namespace hostwick
