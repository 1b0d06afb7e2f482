#include "app/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "app/exit_codes.h"
#include "testing/fake_platform.h"
#include "update/constants.h"
#include "update/fake_services.h"

namespace hostwick {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Kind = StartRequest::Kind;

struct ParseCase {
  std::vector<Text> arguments;
  Kind kind;
  HostsCommand command;
};

TEST(ParseCommandLineTest, KnowsTheThreeSwitchesInAnyCaseWithSlashOrDash) {
  const ParseCase cases[] = {
      {{}, Kind::kWindow, HostsCommand::kUpdate},
      {{L"/update"}, Kind::kCommand, HostsCommand::kUpdate},
      {{L"-UPDATE"}, Kind::kCommand, HostsCommand::kUpdate},
      {{L"/Remove"}, Kind::kCommand, HostsCommand::kRemoveBlock},
      {{L"-remove"}, Kind::kCommand, HostsCommand::kRemoveBlock},
      {{L"/restore"}, Kind::kCommand, HostsCommand::kRestore},
      {{L"-ReStOrE"}, Kind::kCommand, HostsCommand::kRestore},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "no argument" : ::testing::PrintToString(c.arguments));
    const StartRequest request = ParseCommandLine(c.arguments);
    EXPECT_EQ(request.kind, c.kind);
    if (c.kind == Kind::kCommand) {
      EXPECT_EQ(request.command, c.command);
    }
  }
}

// The daily task passes SwitchArgument(kUpdate); tasks registered before keep "/update".
TEST(SwitchArgumentTest, IsReadBackAsItsCommandAndTheUpdatesStaysAsTasksHaveIt) {
  for (HostsCommand command :
       {HostsCommand::kUpdate, HostsCommand::kRemoveBlock, HostsCommand::kRestore}) {
    const StartRequest request = ParseCommandLine(std::vector<Text>{SwitchArgument(command)});
    EXPECT_EQ(request.kind, Kind::kCommand);
    EXPECT_EQ(request.command, command);
  }
  EXPECT_EQ(SwitchArgument(HostsCommand::kUpdate), L"/update");
}

TEST(ParseCommandLineTest, AnythingElseAsksForTheUsageText) {
  const std::vector<Text> cases[] = {
      {L"/bogus"}, {L"update"},  {L"/"},         {L"-"},         {L""},
      {L"//update"}, {L"/update "}, {L"/updat"}, {L"\\update"}, {L"/update", L"/remove"},
      {L"/update", L"extra"},
  };
  for (const std::vector<Text>& arguments : cases) {
    EXPECT_EQ(ParseCommandLine(arguments).kind, Kind::kUsage)
        << ::testing::PrintToString(arguments);
  }
}

TEST(ParseCommandLineTest, DailyTakesOnOrOffAfterIt) {
  struct Case {
    std::vector<Text> arguments;
    Kind kind;
    DailySwitch daily;
  };
  const Case cases[] = {
      {{L"/daily", L"on"}, Kind::kDaily, DailySwitch::kOn},
      {{L"-DAILY", L"Off"}, Kind::kDaily, DailySwitch::kOff},
      {{L"/Daily", L"OFF"}, Kind::kDaily, DailySwitch::kOff},
      {{L"/daily"}, Kind::kUsage, {}},
      {{L"/daily", L"maybe"}, Kind::kUsage, {}},
      {{L"/daily", L"/on"}, Kind::kUsage, {}},
      {{L"daily", L"on"}, Kind::kUsage, {}},
      {{L"/update", L"on"}, Kind::kUsage, {}},
      {{L"/daily", L"on", L"now"}, Kind::kUsage, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const StartRequest request = ParseCommandLine(c.arguments);
    EXPECT_EQ(request.kind, c.kind);
    if (c.kind == Kind::kDaily) {
      EXPECT_EQ(request.daily, c.daily);
    }
  }
}

TEST(UsageTextTest, NamesEverySwitchOnALineOfItsOwnWithinAConsolesWidth) {
  const Text usage = UsageText();
  for (size_t from = 0, to; (to = usage.find(L"\r\n", from)) != Text::npos; from = to + 2) {
    EXPECT_LE(to - from, 79u) << "a line wider than a console: " << ::testing::PrintToString(usage.substr(from, to - from));
  }
  EXPECT_THAT(usage, HasSubstr(
                         L"Hostwick.exe [/update | /remove | /restore | /daily on | /daily off]\r\n"));
  for (const CommandSwitch& known : kCommandSwitches) {
    EXPECT_THAT(usage, HasSubstr(L"\r\n  /" + Text(known.name) + L" "));
  }
  EXPECT_THAT(usage, HasSubstr(L"\r\n  /daily on | off "));
}

class RecordingLineWriter final : public LineWriter {
 public:
  void WriteLine(const Text& line) noexcept override { lines.push_back(line); }
  std::vector<Text> lines;
};

TEST(RunCommandWithoutWindowTest, PrintsTheSuccessTextOrTheFailureLineAndGivesTheExitCode) {
  struct Case {
    const char* name;
    HostsCommand command;
    bool with_block;
    std::optional<Failure> download_failure;
    int exit_code;
    ::testing::Matcher<const Text&> line;
  };
  const Case cases[] = {
      {"update", HostsCommand::kUpdate, false, std::nullopt, kSuccessExitCode,
       Text(SuccessMessage)},
      {"update_fails", HostsCommand::kUpdate, false,
       Failure(12029, L"The server could not be reached.\r\nTry again.\r\n"), kFailureExitCode,
       // Every address is asked; their reasons, each on a line of its own in the description,
       // join into one line.
       ::testing::AllOf(::testing::StartsWith(L"Error 12029: "),
                        HasSubstr(L"cdn.jsdelivr.net: The server could not be reached. Try again. "
                                  L"fastly.jsdelivr.net: The server could not be reached."),
                        ::testing::EndsWith(L"Try again."),
                        ::testing::Not(HasSubstr(L"  ")))},
      {"remove", HostsCommand::kRemoveBlock, true, std::nullopt, kSuccessExitCode,
       Text(RemovedMessage)},
      {"remove_without_block", HostsCommand::kRemoveBlock, false, std::nullopt, kFailureExitCode,
       Text(L"Error " + std::to_wstring(kInvalidArgument) + L": The hosts file has no \"# GitHub Host Start\" block, so there is nothing "
            L"to remove.")},
      {"restore_without_backup", HostsCommand::kRestore, false, std::nullopt, kFailureExitCode,
       Text(L"Error " + std::to_wstring(kNoBackup) + L": There is no backup of the hosts file yet, so there is nothing to restore; "
            L"the hosts file was not changed.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform fake;
    fake.hosts.content = c.with_block ? "a\r\n# GitHub Host Start\r\n# GitHub Host End\r\n" : "a";
    fake.http.response = {200, "# GitHub Host Start\n1.2.3.4 github.com\n# GitHub Host End\n"};
    fake.http.failure = c.download_failure;
    RecordingLineWriter out;
    const int code = RunCommandWithoutWindow(
        c.command, testing::HostsServicesOf(fake), out);
    EXPECT_EQ(code, c.exit_code);
    EXPECT_THAT(out.lines, ElementsAre(c.line));
  }
}

TEST(RunDailySwitchWithoutWindowTest, PrintsTheMessageOrTheFailureLineAndGivesTheExitCode) {
  testing::FakePlatform fake;
  RecordingLineWriter out;
  const DailyUpdateServices daily{fake.tasks, fake.installer, fake.session, L"/update"};
  EXPECT_EQ(RunDailySwitchWithoutWindow(DailySwitch::kOn, daily, out), kSuccessExitCode);
  EXPECT_TRUE(fake.installer.installed);
  EXPECT_EQ(RunDailySwitchWithoutWindow(DailySwitch::kOff, daily, out), kSuccessExitCode);
  EXPECT_FALSE(fake.installer.installed);
  fake.tasks.register_failure.emplace(5, L"Access is denied.");
  EXPECT_EQ(RunDailySwitchWithoutWindow(DailySwitch::kOn, daily, out), kFailureExitCode);
  EXPECT_FALSE(fake.installer.installed);
  EXPECT_THAT(out.lines, ElementsAre(Text(DailyUpdateOnMessage), Text(DailyUpdateOffMessage),
                                     L"Error 5: Access is denied."));
}

}  // namespace
}  // namespace hostwick
