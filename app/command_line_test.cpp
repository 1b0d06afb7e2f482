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
                         L"Usage: Hostwick.exe [/update | /remove | /restore | /check]\r\n"
                         L"       Hostwick.exe /daily on | /daily off\r\n"));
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
    bool address_verifies = true;  // the list's address for github.com passes its probe
  };
  const Case cases[] = {
      {"update", HostsCommand::kUpdate, false, std::nullopt, kSuccessExitCode,
       Text(SuccessMessage)},
      // Written all the same, so the exit code is 0; the line says why GitHub may not open.
      {"update_without_direct_connection", HostsCommand::kUpdate, false, std::nullopt,
       kSuccessExitCode,
       // "已更新，但无法直接连接 GitHub，可能需要代理", "未验证的名称 1 个：github.com"
       Text(L"\u5DF2\u66F4\u65B0\uFF0C\u4F46\u65E0\u6CD5\u76F4\u63A5\u8FDE\u63A5 GitHub"
            L"\uFF0C\u53EF\u80FD\u9700\u8981\u4EE3\u7406\r\n\u672A\u9A8C\u8BC1\u7684\u540D"
            L"\u79F0 1 \u4E2A\uFF1Agithub.com"),
       false},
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
       Text(L"Error 5: The hosts file has no \"# GitHub Host Start\" block, so there is nothing "
            L"to remove.")},
      {"restore_without_backup", HostsCommand::kRestore, false, std::nullopt, kFailureExitCode,
       Text(L"Error 2: There is no backup of the hosts file yet, so there is nothing to restore; "
            L"the hosts file was not changed.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform fake;
    fake.hosts.content = c.with_block ? "a\r\n# GitHub Host Start\r\n# GitHub Host End\r\n" : "a";
    fake.http.response = {200, "# GitHub Host Start\n1.2.3.4 github.com\n# GitHub Host End\n"};
    fake.http.failure = c.download_failure;
    if (c.address_verifies) {
      fake.prober.Set(L"github.com", L"1.2.3.4", testing::FakeAddressProber::Verified(30));
    }
    RecordingLineWriter out;
    const int code = RunCommandWithoutWindow(
        c.command, testing::ServicesOf(fake), out);
    EXPECT_EQ(code, c.exit_code);
    EXPECT_THAT(out.lines, ElementsAre(c.line));
  }
}

// The check prints its table, writes nothing, and says by its code whether every name verified.
TEST(RunCommandWithoutWindowTest, CheckPrintsTheTableAndExitsOneUnlessEveryNameVerified) {
  using testing::FakeAddressProber;
  struct Case {
    const char* name;
    const char* hosts;
    bool api_verifies;
    long dns_ms;  // DNS's address for api.github.com
    int exit_code;
    Text table;
  };
  const Text no_block = L"hosts \u6587\u4EF6\u4E2D\u6CA1\u6709 GitHub \u533A\u5757";
  const char* block =
      "x\r\n# GitHub Host Start\r\n140.82.112.3 github.com\r\n140.82.112.5 api.github.com\r\n"
      "# GitHub Host End\r\n";
  const Case cases[] = {
      // DNS's address is not clearly faster (20 % and 10 ms), so it is not offered.
      {"every_name_verified", block, true, 35, kSuccessExitCode,
       L"github.com      140.82.112.3  31 ms\r\n"
       L"api.github.com  140.82.112.5  40 ms"},
      // "超时", and DNS's faster address: "更快：20.205.243.168（12 ms）"
      {"one_name_failed", block, false, 12, kFailureExitCode,
       L"github.com      140.82.112.3  31 ms\r\n"
       L"api.github.com  140.82.112.5  \u8D85\u65F6  \u66F4\u5FEB\uFF1A20.205.243.168"
       L"\uFF0812 ms\uFF09"},
      {"no_block", "127.0.0.1 localhost\r\n", true, 12, kFailureExitCode, no_block},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform fake;
    fake.hosts.content = c.hosts;
    fake.prober.Set(L"github.com", L"140.82.112.3", FakeAddressProber::Verified(31));
    fake.prober.Set(L"api.github.com", L"140.82.112.5",
                    c.api_verifies ? FakeAddressProber::Verified(40)
                                   : FakeAddressProber::Failed(ProbeFailureKind::kTimedOut));
    fake.prober.Set(L"api.github.com", L"20.205.243.168", FakeAddressProber::Verified(c.dns_ms));
    fake.dns.servers[L"1.1.1.1"].records["api.github.com"] = {"20.205.243.168"};
    RecordingLineWriter out;
    EXPECT_EQ(RunCommandWithoutWindow(HostsCommand::kCheck, testing::ServicesOf(fake), out),
              c.exit_code);
    EXPECT_THAT(out.lines, ElementsAre(c.table));
    EXPECT_EQ(fake.hosts.writes + fake.backup.writes, 0) << "a check writes nothing";
  }
}

TEST(RunDailySwitchWithoutWindowTest, PrintsTheMessageOrTheFailureLineAndGivesTheExitCode) {
  testing::FakePlatform fake;
  RecordingLineWriter out;
  const AppServices daily = testing::ServicesOf(fake);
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
