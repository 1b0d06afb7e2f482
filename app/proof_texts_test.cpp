#include "app/proof_texts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "app/status_text.h"
#include "app/texts.h"

namespace hostwick {
namespace {

// The system's words for code 8 only, with the line break FormatMessageW ends them with.
Text SystemWordsOf8(long code) { return code == 8 ? L"Not enough memory.\r\n" : Text(); }

// "已略去列表中的 2 行", the list grammar's second line.
const Text kLeftOutTwo = L"\r\n已略去列表中的 2 行";

// What the window says after an update, by what the proof found: only the page names decide
// whether it is the success message, and every other tip keeps the left-out line too.
TEST(UpdatedMessageTest, TheSuccessMessageOnlyWhenEveryPageNameVerified) {
  ProbeSummary verified;
  ProbeSummary measured;
  measured.addresses = 14;
  measured.verified_addresses = 12;
  measured.measured_name = L"github.com";
  measured.measured_handshake = std::chrono::milliseconds(18);
  const Text measured_line = L"\r\n已验证 12 个地址，github.com 18 ms";
  ProbeSummary other_name_unverified;
  other_name_unverified.unverified_names = {L"github.global.ssl.fastly.net"};
  ProbeSummary pages_failed;
  pages_failed.verdict = ProbeVerdict::kPageNamesFailed;
  pages_failed.failed_page_names = {L"github.com", L"api.github.com"};
  ProbeSummary no_direct;
  no_direct.verdict = ProbeVerdict::kNoDirectConnection;
  const struct {
    const char* name;
    std::optional<ProbeSummary> proof;
    std::size_t left_out;
    Text text;
    bool warning;
  } cases[] = {
      {"verified", verified, 0, Text(kSuccessMessage), false},
      {"verified_left_out", verified, 2, Text(kSuccessMessage) + kLeftOutTwo, false},
      // The success says what it measured on its second line; the left-out line comes third.
      {"measured", measured, 0, Text(kSuccessMessage) + measured_line, false},
      {"measured_left_out", measured, 2, Text(kSuccessMessage) + measured_line + kLeftOutTwo,
       false},
      {"other_name_unverified", other_name_unverified, 0, Text(kSuccessMessage), false},
      // A warning's second line says what to do next.
      {"pages_failed", pages_failed, 2,
       L"已更新，但 github.com、api.github.com 无法连接\r\n"
       L"请稍后再点“①一键更新”，或用“检查 GitHub 连接”看哪些地址不通" +
           kLeftOutTwo,
       true},
      {"no_direct_connection", no_direct, 0,
       L"已更新，但无法直接连接 GitHub，可能需要代理\r\n"
       L"请检查网络连接或代理设置，然后重试",
       true},
      {"proof_failed", std::nullopt, 2,
       L"已更新，但未能检查地址（错误 8）\r\n请稍后再点“①一键更新”重试" + kLeftOutTwo,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandOutcome outcome{HostsCommand::kUpdate, c.left_out, c.proof, 8};
    const OutcomeMessage message = OutcomeMessageOf(outcome);
    EXPECT_EQ(message.text, c.text);
    EXPECT_EQ(message.warning, c.warning);
    EXPECT_EQ(OutcomeText(outcome), c.text);
  }
}

// The console says what the window says, but names the switches where the window names its
// button and menu item.
TEST(UpdatedConsoleTextTest, NamesTheSwitchesInTheNextStep) {
  ProbeSummary pages_failed;
  pages_failed.verdict = ProbeVerdict::kPageNamesFailed;
  pages_failed.failed_page_names = {L"github.com"};
  ProbeSummary no_direct;
  no_direct.verdict = ProbeVerdict::kNoDirectConnection;
  const struct {
    const char* name;
    std::optional<ProbeSummary> proof;
    Text start;
  } cases[] = {
      {"pages_failed", pages_failed,
       L"已更新，但 github.com 无法连接\r\n请稍后再运行 /update，或运行 /check 看哪些地址不通"},
      {"no_direct_connection", no_direct,
       L"已更新，但无法直接连接 GitHub，可能需要代理\r\n请检查网络连接或代理设置，然后重试"},
      {"proof_failed", std::nullopt, L"已更新，但未能检查地址（错误 8）\r\n请稍后再运行 /update 重试"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT(OutcomeConsoleText({HostsCommand::kUpdate, 0, c.proof, 8}, SystemWordsOf8),
                ::testing::StartsWith(c.start));
  }
}

IpAddress Ip(const char* text) { return *ParseIpAddress(text); }

// The success's second line says how the measured name changed, before → after, and how many
// names moved; /update prints it too, and the table of the changes after it.
TEST(UpdatedMessageTest, SaysWhatChangedBeforeAndAfter) {
  using std::chrono::milliseconds;
  ProbeSummary measured;
  measured.verified_addresses = 12;
  measured.measured_name = L"github.com";
  measured.measured_handshake = milliseconds(7);
  const NameChange github_slow{L"github.com", Ip("140.82.112.3"), ProbeOutcome{milliseconds(400)},
                               Ip("20.205.243.166"), milliseconds(7)};
  const NameChange github_dead{L"github.com", Ip("140.82.113.4"),
                               ProbeOutcome{std::nullopt, NetFault::kTimedOut, 1},
                               Ip("140.82.112.3"), milliseconds(7)};
  const NameChange api{L"api.github.com", Ip("140.82.112.6"), ProbeOutcome{milliseconds(90)},
                       Ip("20.205.243.168"), milliseconds(20)};
  const struct {
    const char* name;
    std::vector<NameChange> changes;
    Text second_line;
  } cases[] = {
      {"the measured name moved from a slow address", {github_slow},
       L"github.com 400 ms → 7 ms，1 个名称换了地址"},
      {"the measured name moved from a dead address, another name too", {api, github_dead},
       L"github.com 超时 → 7 ms，2 个名称换了地址"},
      {"only another name moved", {api}, L"已验证 12 个地址，github.com 7 ms，1 个名称换了地址"},
      {"nothing moved", {}, L"已验证 12 个地址，github.com 7 ms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommandOutcome outcome{HostsCommand::kUpdate, 2, measured, 0};
    outcome.changes = c.changes;
    const Text text = Text(kSuccessMessage) + L"\r\n" + c.second_line + kLeftOutTwo;
    EXPECT_EQ(OutcomeText(outcome), text);
    EXPECT_THAT(OutcomeConsoleText(outcome, SystemWordsOf8), ::testing::StartsWith(text));
  }
  CommandOutcome outcome{HostsCommand::kUpdate, 0, measured, 0};
  outcome.changes = {github_dead, api};
  EXPECT_EQ(OutcomeConsoleText(outcome, SystemWordsOf8),
            Text(kSuccessMessage) + L"\r\ngithub.com 超时 → 7 ms，2 个名称换了地址\r\n\r\n"
            L"名称            原地址        原结果  新地址          耗时\r\n"
            L"github.com      140.82.113.4  超时    140.82.112.3    7 ms\r\n"
            L"api.github.com  140.82.112.6  90 ms   20.205.243.168  20 ms");
}

// The console counts and names every unverified name, the page names first; a failed proof
// gives the system's words for its number.
TEST(UpdatedConsoleTextTest, CountsAndNamesTheUnverifiedNames) {
  ProbeSummary summary;
  summary.verdict = ProbeVerdict::kPageNamesFailed;
  summary.failed_page_names = {L"github.com"};
  summary.unverified_names = {L"a.github.io", L"b.github.io"};
  const auto update = [](std::optional<ProbeSummary> proof, long number) {
    return CommandOutcome{HostsCommand::kUpdate, 0, std::move(proof), number};
  };
  EXPECT_THAT(OutcomeConsoleText(update(summary, 0), SystemWordsOf8),
              ::testing::EndsWith(L"\r\n未验证的名称 3 个：github.com、a.github.io、b.github.io"));
  EXPECT_EQ(OutcomeConsoleText(update(ProbeSummary{}, 0), SystemWordsOf8), kSuccessMessage);
  EXPECT_THAT(OutcomeConsoleText(update(std::nullopt, 8), SystemWordsOf8),
              ::testing::EndsWith(L"）\r\n请稍后再运行 /update 重试\r\nNot enough memory."));
  // A number the system has no words for: the tip's number stays the only word of it.
  EXPECT_THAT(OutcomeConsoleText(update(std::nullopt, 9), SystemWordsOf8),
              ::testing::EndsWith(L"错误 9）\r\n请稍后再运行 /update 重试"));
  // The restore and the removal have no proof to speak of.
  EXPECT_EQ(OutcomeConsoleText({HostsCommand::kRestore}, SystemWordsOf8), kRestoredMessage);
}

// The check's table as a person reads it: the verdict first, headers over aligned columns (a
// Chinese character takes two), the faster address in its own column.
TEST(CheckTableTextTest, SummaryHeadersAndAlignedColumns) {
  const CheckRow reset{L"github.com", Ip("140.82.113.4"),
                       ProbeOutcome{std::nullopt, NetFault::kReset, 10054},
                       Ip("20.205.243.166"), std::chrono::milliseconds(15)};
  const CheckRow fine{L"raw.githubusercontent.com", Ip("185.199.108.133"),
                      ProbeOutcome{std::chrono::milliseconds(14)}, std::nullopt, std::nullopt};
  const CheckRow dead{L"api.github.com", Ip("140.82.112.6"),
                      ProbeOutcome{std::nullopt, NetFault::kTimedOut, 0}, std::nullopt,
                      std::nullopt};
  const Text header =
      L"名称                       hosts 中的地址   结果        耗时   更快的地址\r\n";
  const struct {
    const char* name;
    std::vector<CheckRow> rows;
    Text table;
  } cases[] = {
      {"failing and faster",
       {reset, fine, dead},
       L"2 个名称无法连接；点“一键更新”可换到更快的地址\r\n\r\n" + header +
           L"github.com                 140.82.113.4     连接被重置         20.205.243.166（15 ms）\r\n"
           L"raw.githubusercontent.com  185.199.108.133  可连接      14 ms\r\n"
           L"api.github.com             140.82.112.6     超时\r\n"},
      {"all verified",
       {fine},
       L"全部 1 个名称都能连接\r\n\r\n"
       L"名称                       hosts 中的地址   结果    耗时   更快的地址\r\n"
       L"raw.githubusercontent.com  185.199.108.133  可连接  14 ms\r\n"},
      {"no block", {}, L"hosts 文件中没有 GitHub 区块\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckTableText(c.rows), c.table);
  }
  // Through the system's proxy, the summary line says what the pins serve; the rest stays.
  EXPECT_EQ(CheckTableText(cases[1].rows, CheckTableFor::kWindow, true),
            L"全部 1 个名称都能连接；浏览器走代理，hosts 仅对直连生效\r\n\r\n"
            L"名称                       hosts 中的地址   结果    耗时   更快的地址\r\n"
            L"raw.githubusercontent.com  185.199.108.133  可连接  14 ms\r\n");
}

// The rows of `name` at `count` addresses, of which the first `verified` verified; the first
// row offers a faster address when `faster`.
std::vector<CheckRow> RowsOf(const wchar_t* name, int count, int verified, bool faster = false) {
  std::vector<CheckRow> rows;
  for (int i = 0; i < count; ++i) {
    const ProbeOutcome outcome = i < verified
                                     ? ProbeOutcome{std::chrono::milliseconds(20)}
                                     : ProbeOutcome{std::nullopt, NetFault::kTimedOut, 0};
    rows.push_back({name, Ip(("140.82.112." + std::to_string(i + 1)).c_str()), outcome,
                    std::nullopt, std::nullopt});
  }
  if (faster) {
    rows.front().better = Ip("20.205.243.166");
    rows.front().better_handshake = std::chrono::milliseconds(9);
  }
  return rows;
}

std::vector<CheckRow> Joined(std::initializer_list<std::vector<CheckRow>> parts) {
  std::vector<CheckRow> rows;
  for (const auto& part : parts) rows.insert(rows.end(), part.begin(), part.end());
  return rows;
}

// The summary counts names, not rows: a name that verified at some of its addresses can be
// reached, and one with many rows is one name.
TEST(CheckTableTextTest, TheSummaryCountsNames) {
  const struct {
    const char* name;
    std::vector<CheckRow> rows;
    Text summary;
  } cases[] = {
      // The tester's case: one name, verified at 3 of its 13 addresses.
      {"one name at 3 of 13", RowsOf(L"github.com", 13, 3), L"1 个名称的部分地址无法连接"},
      {"one name failing at all of its 3",
       Joined({RowsOf(L"github.com", 3, 0), RowsOf(L"api.github.com", 2, 2)}),
       L"1 个名称无法连接"},
      {"failed, partly failed and fine",
       Joined({RowsOf(L"github.com", 2, 0), RowsOf(L"api.github.com", 4, 1),
               RowsOf(L"gist.github.com", 2, 2), RowsOf(L"codeload.github.com", 1, 0)}),
       L"2 个名称无法连接；1 个名称的部分地址无法连接"},
      {"partly failed and faster", RowsOf(L"github.com", 2, 1, true),
       L"1 个名称的部分地址无法连接；点“一键更新”可换到更快的地址"},
      {"all fine, several rows each",
       Joined({RowsOf(L"github.com", 3, 3), RowsOf(L"api.github.com", 2, 2)}),
       L"全部 2 个名称都能连接"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Text table = CheckTableText(c.rows);
    EXPECT_EQ(table.substr(0, table.find(L"\r\n")), c.summary);
  }
}

TEST(ProbeFailureTextTest, SaysEachKindInAWordOrTwo) {
  const struct {
    NetFault kind;
    Text text;
  } cases[] = {
      {NetFault::kRefused, L"拒绝连接"},
      {NetFault::kTimedOut, L"超时"},
      {NetFault::kStopped, L"超时"},
      {NetFault::kWrongName, L"证书不符"},
      {NetFault::kUntrusted, L"证书不可信"},
      {NetFault::kExpired, L"证书不可信"},
      {NetFault::kReset, L"连接被重置"},
      {NetFault::kOther, L"失败（错误 42）"},
      // Faults the proof has no words for show their code.
      {NetFault::kChannel, L"失败（错误 42）"},
      {NetFault::kAborted, L"失败（错误 42）"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProbeFailureText(ProbeOutcome{std::nullopt, c.kind, 42}), c.text);
  }
}

}  // namespace
}  // namespace hostwick
