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

// One argument list and the request it must give. `command` is compared only where `kind` is
// kCommand; in the other rows it merely fills the field.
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
      {{L"/Refresh"}, Kind::kCommand, HostsCommand::kRefresh},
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

// The task passes SwitchArgument(kRefresh); tasks registered by older versions keep "/update".
TEST(SwitchArgumentTest, IsReadBackAsItsCommandAndTheUpdatesStaysAsTasksHaveIt) {
  for (HostsCommand command : {HostsCommand::kUpdate, HostsCommand::kRemoveBlock,
                               HostsCommand::kRestore, HostsCommand::kRefresh}) {
    const StartRequest request = ParseCommandLine(std::vector<Text>{SwitchArgument(command)});
    EXPECT_EQ(request.kind, Kind::kCommand);
    EXPECT_EQ(request.command, command);
  }
  EXPECT_EQ(SwitchArgument(HostsCommand::kUpdate), L"/update");
  EXPECT_EQ(SwitchArgument(HostsCommand::kRefresh), L"/refresh");
}

// Anything else asks for the usage text, which names the first argument not understood.
TEST(ParseCommandLineTest, AnythingElseAsksForTheUsageTextNamingWhatWasNotUnderstood) {
  const struct {
    std::vector<Text> arguments;
    Text not_understood;
  } cases[] = {
      {{L"/bogus"}, L"/bogus"},
      {{L"update"}, L"update"},
      {{L"/"}, L"/"},
      {{L"-"}, L"-"},
      {{L""}, L""},
      {{L"//update"}, L"//update"},
      {{L"/update "}, L"/update "},
      {{L"/updat"}, L"/updat"},
      {{L"\\update"}, L"\\update"},
      {{L"/update", L"/remove"}, L"/remove"},
      {{L"/update", L"extra"}, L"extra"},
      {{L"/daily"}, L"/daily"},
      {{L"/daily", L"maybe"}, L"maybe"},
      {{L"/daily", L"on", L"now"}, L"now"},
      {{L"daily", L"on"}, L"daily"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const StartRequest request = ParseCommandLine(c.arguments);
    EXPECT_EQ(request.kind, Kind::kUsage);
    EXPECT_EQ(request.not_understood, c.not_understood);
  }
  EXPECT_EQ(UsageText(L"/bogus"), L"无法识别的参数：/bogus\r\n\r\n" + Text(kUsageText));
  EXPECT_EQ(UsageText(L""), Text(kUsageText));
}

TEST(ParseCommandLineTest, DailyTakesOnOrOffAfterIt) {
  struct Case {
    std::vector<Text> arguments;
    Kind kind;
    DailySwitch daily;
  };
  // The number of arguments picks the path: "/daily" alone is looked up among the commands, where
  // it has no entry, and three arguments are refused unread. The value of the daily switch takes
  // no '/' before it. The {} in the kUsage rows is not compared.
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
  // "用法：" has three characters, all in this range, and counts as 6 columns; "hosts" counts as 5.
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
  EXPECT_THAT(usage, ::testing::StartsWith(L"用法：Hostwick.exe 参数\r\n"));
  // Each switch and what it does on one line: "/update：…".
  for (const CommandSwitch& known : kCommandSwitches) {
    EXPECT_THAT(usage, HasSubstr(L"\r\n/" + Text(known.name) + L"："));
  }
  EXPECT_THAT(usage, HasSubstr(L"\r\n/daily on 或 off："));
  EXPECT_THAT(usage, ::testing::EndsWith(L"\r\n"));
}

// Keeps one entry for each call, so a test can also tell how many lines were written. As WriteLine
// is noexcept, running out of memory in push_back would end the test program.
class RecordingLineWriter final : public LineWriter {
 public:
  void WriteLine(const Text& line) noexcept override { lines.push_back(line); }
  std::vector<Text> lines;
};

// The system's words as an English Windows gives them, one of them on two lines.
Text SystemWordsForTests(long code) {
  // The line breaks inside and at the end let the update_fails case show that the words are joined
  // into one line. Codes not listed here get an empty text.
  if (code == 12029) return L"The server could not be reached.\r\nTry again.\r\n";
  if (code == 5) return L"Access is denied.";
  return {};
}

// How a failure's console line ends: " （错误 <number>）".
Text LineEnd(long number) { return L" （错误 " + std::to_wstring(number) + L"）"; }

TEST(RunCommandWithoutWindowTest, PrintsTheSuccessTextOrTheFailureLineAndGivesTheExitCode) {
  struct Case {
    const char* name;
    HostsCommand command;
    bool with_block;
    std::optional<Failure> download_failure;
    int exit_code;
    ::testing::Matcher<const Text&> line;
    bool address_verifies = true;  // the list's address for github.com passes its probe
    const char* hosts = nullptr;    // else "a", with an empty block after it when `with_block`
  };
  const Case cases[] = {
      // The success, then what it measured.
      {"update", HostsCommand::kUpdate, false, std::nullopt, kSuccessExitCode,
       Text(kSuccessMessage) + L"\r\n已验证 1 个地址，github.com 30 ms"},
      // Written all the same, so the exit code is 0; the line says why GitHub may not open.
      {"update_without_direct_connection", HostsCommand::kUpdate, false, std::nullopt,
       kSuccessExitCode,
       Text(L"已更新，但无法直接连接 GitHub，可能需要代理\r\n请检查网络连接或代理设置，然后重试\r\n"
            L"未验证的名称 1 个：github.com"),
       false},
      {"update_fails", HostsCommand::kUpdate, false,
       Failure(12029, "The download of https://cdn.jsdelivr.net/x?rNum=1 failed"),
       kFailureExitCode,
       // Every address is asked and fails alike; the reason, the system's words on two lines,
       // is said once on one line.
       ::testing::AllOf(::testing::StartsWith(L"无法下载 hosts 列表"),
                        HasSubstr(L"请检查网络"),
                        HasSubstr(L" 5 个地址：The server could not be reached. Try again. "),
                        ::testing::EndsWith(LineEnd(12029)),
                        ::testing::Not(HasSubstr(L"cdn.jsdelivr.net")),
                        ::testing::Not(HasSubstr(L"  ")), ::testing::Not(HasSubstr(L"rNum")))},
      // No block to re-prove: the full update runs and says what the update says.
      {"refresh_without_block", HostsCommand::kRefresh, false, std::nullopt, kSuccessExitCode,
       Text(kSuccessMessage) + L"\r\n已验证 1 个地址，github.com 30 ms"},
      {"remove", HostsCommand::kRemoveBlock, true, std::nullopt, kSuccessExitCode,
       Text(kRemovedMessage)},
      // Nothing to act on: said plainly, without a number, with an exit code of its own.
      {"remove_without_block", HostsCommand::kRemoveBlock, false, std::nullopt,
       kNothingToDoExitCode, Text(L"hosts 文件中没有 GitHub 区块，无可移除")},
      {"restore_without_backup", HostsCommand::kRestore, false, std::nullopt,
       kNothingToDoExitCode, Text(L"还没有备份，无可恢复；hosts 文件未改动")},
      // A block without its end is a failure, not nothing to act on.
      {"remove_block_without_end", HostsCommand::kRemoveBlock, false, std::nullopt,
       kFailureExitCode, ::testing::EndsWith(L" （错误 H-11）"), true,
       "a\r\n# GitHub Host Start\r\n1.2.3.4 github.com\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform fake;
    fake.hosts.content =
        c.hosts ? c.hosts : c.with_block ? "a\r\n# GitHub Host Start\r\n# GitHub Host End\r\n" : "a";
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
  const Text no_block = L"hosts 文件中没有 GitHub 区块";
  // The headers, over columns 14, 14, 6 and 5 wide.
  const Text headers = L"名称            hosts 中的地址  结果    耗时   更快的地址\r\n";
  const char* block =
      "x\r\n# GitHub Host Start\r\n140.82.112.3 github.com\r\n140.82.112.5 api.github.com\r\n"
      "# GitHub Host End\r\n";
  const Case cases[] = {
      // DNS's address is not clearly faster (20 % and 10 ms), so it is not offered.
      {"every_name_verified", block, true, 35, kSuccessExitCode,
       L"全部 2 个名称都能连接\r\n\r\n" + headers +
           L"github.com      140.82.112.3    可连接  31 ms\r\n"
           L"api.github.com  140.82.112.5    可连接  40 ms"},
      // A timeout, and DNS's faster address in its column.
      {"one_name_failed", block, false, 12, kFailureExitCode,
       // The console names /update where the window names its button.
       L"1 个名称无法连接；运行 Hostwick.exe /update 可换到更快的地址\r\n\r\n" + headers +
           L"github.com      140.82.112.3    可连接  31 ms\r\n"
           L"api.github.com  140.82.112.5    超时           20.205.243.168（12 ms）"},
      // A name's later line is probed too: its refused IPv6 address fails the check.
      {"a_later_line_failed",
       "# GitHub Host Start\r\n140.82.112.3 github.com\r\n2606:50c0:8000::154 github.com\r\n"
       "140.82.112.5 api.github.com\r\n# GitHub Host End\r\n",
       true, 35, kFailureExitCode,
       // github.com verified at one of its two addresses: it can be reached, though not at
       // every address. The address column as wide as the IPv6 address, the result column as
       // 拒绝连接.
       L"1 个名称的部分地址无法连接\r\n\r\n"
       L"名称            hosts 中的地址       结果      耗时   更快的地址\r\n"
           L"github.com      140.82.112.3         可连接    31 ms\r\n"
           L"github.com      2606:50c0:8000::154  拒绝连接\r\n"
           L"api.github.com  140.82.112.5         可连接    40 ms"},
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
  fake.session.now = {2027, 1, 4, 9, 0};
  RecordingLineWriter out;
  const AppServices services = testing::AppServicesOf(fake);
  const auto run = [&](DailySwitch which) {
    return RunDailySwitchWithoutWindow(which, services, out, SystemWordsForTests);
  };
  EXPECT_EQ(run(DailySwitch::kOn), kSuccessExitCode);
  EXPECT_TRUE(fake.installer.installed);
  EXPECT_EQ(run(DailySwitch::kOff), kSuccessExitCode);
  EXPECT_FALSE(fake.installer.installed);
  fake.tasks.register_failure.emplace(5, "Access is denied.");
  EXPECT_EQ(run(DailySwitch::kOn), kFailureExitCode);
  EXPECT_FALSE(fake.installer.installed);
  // Turned on, it says when the task runs (the fake's clock: 09:00) and where the copy is.
  EXPECT_THAT(out.lines, ElementsAre(L"已开启每天自动更新：每天 09:00 和每次登录后运行\r\n"
                                     L"程序的副本：" + fake.installer.path,
                                     Text(kDailyUpdateOffMessage),
                                     L"操作没有完成。 \\Hostwick\\Daily update："
                                     L"Access is denied." + LineEnd(5)));
}

}  // namespace
}  // namespace hostwick
