#include "app/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "app/exit_codes.h"
#include "app/fake_app_services.h"
#include "app/texts.h"
#include "hosts/constants.h"
#include "testing/fake_platform.h"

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

// The columns `line` takes in a console: two for each Chinese character or full-width sign.
size_t ConsoleColumns(TextView line) {
  size_t columns = 0;
  for (wchar_t c : line) columns += (c >= 0x2E80 && c <= 0xFFEF) ? 2 : 1;
  return columns;
}

TEST(UsageTextTest, NamesEverySwitchOnALineOfItsOwnWithinAConsolesWidthAlignedWithNothing) {
  const Text usage = UsageText();
  for (size_t from = 0, to; (to = usage.find(L"\r\n", from)) != Text::npos; from = to + 2) {
    const TextView line = TextView(usage).substr(from, to - from);
    EXPECT_LE(ConsoleColumns(line), 79u)
        << "a line wider than a console: " << ::testing::PrintToString(Text(line));
    // In a message box's proportional font, blanks line nothing up: none leads a line, and no
    // two stand together.
    EXPECT_FALSE(line.starts_with(L" ")) << ::testing::PrintToString(Text(line));
    EXPECT_EQ(line.find(L"  "), TextView::npos) << ::testing::PrintToString(Text(line));
  }
  // 用法：
  EXPECT_THAT(usage, ::testing::StartsWith(L"\u7528\u6CD5\uFF1A\r\n"));
  // Each switch and what it does on one line: "Hostwick.exe /update：…".
  for (const CommandSwitch& known : kCommandSwitches) {
    EXPECT_THAT(usage, HasSubstr(L"\r\nHostwick.exe /" + Text(known.name) + L"\uFF1A"));
  }
  // "Hostwick.exe /daily on 或 /daily off："
  EXPECT_THAT(usage, HasSubstr(L"\r\nHostwick.exe /daily on \u6216 /daily off\uFF1A"));
  EXPECT_THAT(usage, ::testing::EndsWith(L"\r\n"));
}

class RecordingLineWriter final : public LineWriter {
 public:
  void WriteLine(const Text& line) noexcept override { lines.push_back(line); }
  std::vector<Text> lines;
};

// The system's words as an English Windows gives them, one of them on two lines.
Text SystemWordsForTests(long code) {
  if (code == 12029) return L"The server could not be reached.\r\nTry again.\r\n";
  if (code == 5) return L"Access is denied.";
  return {};
}

// How a failure's console line ends: " （错误 <number>）".
Text LineEnd(long number) { return L" \uFF08\u9519\u8BEF " + std::to_wstring(number) + L"\uFF09"; }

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
      // The success, then what it measured: "已验证 1 个地址，github.com 30 ms".
      {"update", HostsCommand::kUpdate, false, std::nullopt, kSuccessExitCode,
       Text(kSuccessMessage) +
           L"\r\n\u5DF2\u9A8C\u8BC1 1 \u4E2A\u5730\u5740\uFF0Cgithub.com 30 ms"},
      // Written all the same, so the exit code is 0; the line says why GitHub may not open.
      {"update_without_direct_connection", HostsCommand::kUpdate, false, std::nullopt,
       kSuccessExitCode,
       // "已更新，但无法直接连接 GitHub，可能需要代理", "未验证的名称 1 个：github.com"
       Text(L"\u5DF2\u66F4\u65B0\uFF0C\u4F46\u65E0\u6CD5\u76F4\u63A5\u8FDE\u63A5 GitHub"
            L"\uFF0C\u53EF\u80FD\u9700\u8981\u4EE3\u7406\r\n\u672A\u9A8C\u8BC1\u7684\u540D"
            L"\u79F0 1 \u4E2A\uFF1Agithub.com"),
       false},
      {"update_fails", HostsCommand::kUpdate, false,
       Failure(12029, L"The download of https://cdn.jsdelivr.net/x?rNum=1 failed"),
       kFailureExitCode,
       // Every address is asked and fails alike; the reason, the system's words on two lines,
       // is said once on one line: 无法从任何地址下载 hosts 列表，hosts 文件未改动。
       // 请检查网络连接或代理设置，然后重试。 5 个地址：words （错误 12029）
       ::testing::AllOf(::testing::StartsWith(L"\u65E0\u6CD5\u4ECE\u4EFB\u4F55\u5730\u5740"),
                        HasSubstr(L"\u8BF7\u68C0\u67E5\u7F51\u7EDC"),
                        HasSubstr(L" 5 \u4E2A\u5730\u5740\uFF1AThe server could not be reached. "
                                  L"Try again. "),
                        ::testing::EndsWith(LineEnd(12029)),
                        ::testing::Not(HasSubstr(L"cdn.jsdelivr.net")),
                        ::testing::Not(HasSubstr(L"  ")), ::testing::Not(HasSubstr(L"rNum")))},
      {"remove", HostsCommand::kRemoveBlock, true, std::nullopt, kSuccessExitCode,
       Text(kRemovedMessage)},
      {"remove_without_block", HostsCommand::kRemoveBlock, false, std::nullopt, kFailureExitCode,
       // hosts 文件中没有 “# GitHub Host Start” 区块，无可移除，hosts 文件未改动。
       L"hosts \u6587\u4EF6\u4E2D\u6CA1\u6709 \u201C# GitHub Host Start\u201D "
           L"\u533A\u5757\uFF0C\u65E0\u53EF\u79FB\u9664\uFF0Chosts \u6587\u4EF6\u672A"
           L"\u6539\u52A8\u3002" + LineEnd(kNoBlock)},
      {"restore_without_backup", HostsCommand::kRestore, false, std::nullopt, kFailureExitCode,
       // 还没有 hosts 文件的备份，无可恢复，hosts 文件未改动。
       L"\u8FD8\u6CA1\u6709 hosts \u6587\u4EF6\u7684\u5907\u4EFD\uFF0C\u65E0\u53EF"
           L"\u6062\u590D\uFF0Chosts \u6587\u4EF6\u672A\u6539\u52A8\u3002" + LineEnd(kNoBackup)},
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
    const int code =
        RunCommandWithoutWindow(c.command, testing::AppServicesOf(fake), out, SystemWordsForTests);
    EXPECT_EQ(code, c.exit_code);
    EXPECT_THAT(out.lines, ElementsAre(c.line));
  }
}

// The check prints its table, writes nothing, and says by its code whether every pair of the
// block verified.
TEST(RunCommandWithoutWindowTest, CheckPrintsTheTableAndExitsOneUnlessEveryPairVerified) {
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
  // 名称 / hosts 中的地址 / 结果 / 更快的地址, over columns 14, 14 and 5 wide.
  const Text headers =
      L"\u540D\u79F0            hosts \u4E2D\u7684\u5730\u5740  \u7ED3\u679C   "
      L"\u66F4\u5FEB\u7684\u5730\u5740\r\n";
  const char* block =
      "x\r\n# GitHub Host Start\r\n140.82.112.3 github.com\r\n140.82.112.5 api.github.com\r\n"
      "# GitHub Host End\r\n";
  const Case cases[] = {
      // DNS's address is not clearly faster (20 % and 10 ms), so it is not offered.
      // 全部 2 个名称都能连接
      {"every_name_verified", block, true, 35, kSuccessExitCode,
       L"\u5168\u90E8 2 \u4E2A\u540D\u79F0\u90FD\u80FD\u8FDE\u63A5\r\n\r\n" + headers +
           L"github.com      140.82.112.3    31 ms\r\n"
           L"api.github.com  140.82.112.5    40 ms"},
      // "超时", and DNS's faster address in its column: "20.205.243.168（12 ms）"
      // 1 个名称无法连接；点「一键更新」可换到更快的地址
      {"one_name_failed", block, false, 12, kFailureExitCode,
       L"1 \u4E2A\u540D\u79F0\u65E0\u6CD5\u8FDE\u63A5\uFF1B\u70B9\u300C\u4E00\u952E\u66F4"
       L"\u65B0\u300D\u53EF\u6362\u5230\u66F4\u5FEB\u7684\u5730\u5740\r\n\r\n" + headers +
           L"github.com      140.82.112.3    31 ms\r\n"
           L"api.github.com  140.82.112.5    \u8D85\u65F6   20.205.243.168\uFF0812 ms\uFF09"},
      // A name's later line is probed too: its refused IPv6 address fails the check.
      // 1 个名称无法连接
      {"a_later_line_failed",
       "# GitHub Host Start\r\n140.82.112.3 github.com\r\n2606:50c0:8000::154 github.com\r\n"
       "140.82.112.5 api.github.com\r\n# GitHub Host End\r\n",
       true, 35, kFailureExitCode,
       // The address column as wide as the IPv6 address, the result column as 拒绝连接.
       L"1 \u4E2A\u540D\u79F0\u65E0\u6CD5\u8FDE\u63A5\r\n\r\n"
       L"\u540D\u79F0            hosts \u4E2D\u7684\u5730\u5740       \u7ED3\u679C      "
       L"\u66F4\u5FEB\u7684\u5730\u5740\r\n"
           L"github.com      140.82.112.3         31 ms\r\n"
           L"github.com      2606:50c0:8000::154  \u62D2\u7EDD\u8FDE\u63A5\r\n"
           L"api.github.com  140.82.112.5         40 ms"},
      {"no_block", "127.0.0.1 localhost\r\n", true, 12, kFailureExitCode, no_block},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform fake;
    fake.hosts.content = c.hosts;
    fake.prober.Set(L"github.com", L"140.82.112.3", FakeAddressProber::Verified(31));
    fake.prober.Set(L"api.github.com", L"140.82.112.5",
                    c.api_verifies ? FakeAddressProber::Verified(40)
                                   : FakeAddressProber::Failed(NetFault::kTimedOut));
    fake.prober.Set(L"api.github.com", L"20.205.243.168", FakeAddressProber::Verified(c.dns_ms));
    fake.dns.servers[L"1.1.1.1"].records["api.github.com"] = {"20.205.243.168"};
    RecordingLineWriter out;
    EXPECT_EQ(RunCommandWithoutWindow(HostsCommand::kCheck, testing::AppServicesOf(fake), out,
                                      SystemWordsForTests),
              c.exit_code);
    EXPECT_THAT(out.lines, ElementsAre(c.table));
    EXPECT_EQ(fake.hosts.writes + fake.backup.writes, 0) << "a check writes nothing";
  }
}

TEST(RunDailySwitchWithoutWindowTest, PrintsTheMessageOrTheFailureLineAndGivesTheExitCode) {
  testing::FakePlatform fake;
  RecordingLineWriter out;
  const AppServices services = testing::AppServicesOf(fake);
  const auto run = [&](DailySwitch which) {
    return RunDailySwitchWithoutWindow(which, services, out, SystemWordsForTests);
  };
  EXPECT_EQ(run(DailySwitch::kOn), kSuccessExitCode);
  EXPECT_TRUE(fake.installer.installed);
  EXPECT_EQ(run(DailySwitch::kOff), kSuccessExitCode);
  EXPECT_FALSE(fake.installer.installed);
  fake.tasks.register_failure.emplace(5, L"Access is denied.");
  EXPECT_EQ(run(DailySwitch::kOn), kFailureExitCode);
  EXPECT_FALSE(fake.installer.installed);
  EXPECT_THAT(out.lines, ElementsAre(Text(kDailyUpdateOnMessage), Text(kDailyUpdateOffMessage),
                                     // 操作没有完成。 \Hostwick\Daily update：Access... （错误 5）
                                     L"\u64CD\u4F5C\u6CA1\u6709\u5B8C\u6210"
                                     L"\u3002 \\Hostwick\\Daily update\uFF1A"
                                     L"Access is denied." + LineEnd(5)));
}

}  // namespace
}  // namespace hostwick
