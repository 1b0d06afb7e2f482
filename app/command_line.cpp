#include "app/command_line.h"

#include <optional>

#include "app/current_failure.h"
#include "app/exit_codes.h"
#include "app/proof_texts.h"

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

Text UsageText() { return Text(kUsageText); }

Text FailureLine(const Failure& failure) {
  Text line = L"Error ";
  line += std::to_wstring(failure.number());
  line += L": ";
  // A description may hold line breaks of its own; the console gets one line, each break and
  // the blanks around it made one blank.
  bool broken = false;
  for (wchar_t c : failure.description()) {
    if (c == L'\r' || c == L'\n') {
      broken = true;
      continue;
    }
    if (broken) {
      if (c == L' ') continue;
      line.erase(line.find_last_not_of(L' ') + 1);
      line += L' ';
      broken = false;
    }
    line += c;
  }
  line.erase(line.find_last_not_of(L' ') + 1);
  return line;
}

void HeadlessUpdateView::ShowUpdated(const UpdateReport& report) {
  status_ = UpdatedConsoleText(report);
}

void HeadlessUpdateView::ShowCheck(std::span<const CheckRow> rows) {
  status_ = CheckTableText(rows);
  // The console's line ends with a line break of its own.
  if (status_.ends_with(L"\r\n")) status_.resize(status_.size() - 2);
  check_exit_code_ = CheckExitCode(rows);
}

namespace {

// Runs `run`, which returns the success text, and writes its one line: that text, or the
// failure's.
template <class Run>
int RunWritingOneLine(Run run, LineWriter& out) noexcept {
  try {
    out.WriteLine(run());
    return kSuccessExitCode;
  } catch (...) {
    try {
      out.WriteLine(FailureLine(CurrentFailure()));
    } catch (...) {
      // Not even the line could be built; the exit code still says the command failed.
    }
    return kFailureExitCode;
  }
}

}  // namespace

int RunDailySwitchWithoutWindow(DailySwitch which, const AppServices& services,
                                LineWriter& out) noexcept {
  return RunWritingOneLine([&] { return RunDailySwitch(which, services.daily); }, out);
}

int RunCommandWithoutWindow(HostsCommand command, const AppServices& services,
                            LineWriter& out) noexcept {
  HeadlessUpdateView view;
  const int code = RunWritingOneLine(
      [&] {
        RunHostsCommand(command, services, view);
        return view.status();
      },
      out);
  // A check that ran says by its code whether every name verified.
  return command == HostsCommand::kCheck && code == kSuccessExitCode ? view.check_exit_code()
                                                                      : code;
}

}  // namespace hostwick
