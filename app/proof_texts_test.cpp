#include "app/proof_texts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/status_text.h"
#include "app/texts.h"

namespace hostwick {
namespace {

// The system's words for code 8 only, with the line break FormatMessageW ends them with.
Text SystemWordsOf8(long code) { return code == 8 ? L"Not enough memory.\r\n" : Text(); }

// "已略去列表中的 2 行", the list grammar's second line.
const Text kLeftOutTwo = L"\r\n\u5DF2\u7565\u53BB\u5217\u8868\u4E2D\u7684 2 \u884C";

// What the window says after an update, by what the proof found: only the page names decide
// whether it is the success message, and every other tip keeps the left-out line too.
TEST(UpdatedMessageTest, TheSuccessMessageOnlyWhenEveryPageNameVerified) {
  ProbeSummary verified;
  ProbeSummary measured;
  measured.addresses = 14;
  measured.verified_addresses = 12;
  measured.measured_name = L"github.com";
  measured.measured_handshake = std::chrono::milliseconds(18);
  // "已验证 12 个地址，github.com 18 ms"
  const Text measured_line =
      L"\r\n\u5DF2\u9A8C\u8BC1 12 \u4E2A\u5730\u5740\uFF0Cgithub.com 18 ms";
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
      // "已更新，但 github.com、api.github.com 无法连接"
      {"pages_failed", pages_failed, 2,
       L"\u5DF2\u66F4\u65B0\uFF0C\u4F46 github.com\u3001api.github.com \u65E0\u6CD5\u8FDE\u63A5" +
           kLeftOutTwo,
       true},
      // "已更新，但无法直接连接 GitHub，可能需要代理"
      {"no_direct_connection", no_direct, 0,
       L"\u5DF2\u66F4\u65B0\uFF0C\u4F46\u65E0\u6CD5\u76F4\u63A5\u8FDE\u63A5 GitHub\uFF0C\u53EF"
       L"\u80FD\u9700\u8981\u4EE3\u7406",
       true},
      // "已更新，但未能检查地址（错误 8）"
      {"proof_failed", std::nullopt, 2,
       L"\u5DF2\u66F4\u65B0\uFF0C\u4F46\u672A\u80FD\u68C0\u67E5\u5730\u5740\uFF08\u9519\u8BEF 8"
       L"\uFF09" + kLeftOutTwo,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandOutcome outcome{HostsCommand::kUpdate, c.left_out, c.proof, 8};
    const OutcomeMessage message = OutcomeMessageOf(outcome);
    EXPECT_EQ(message.text, c.text);
    EXPECT_EQ(message.warning, c.warning);
    EXPECT_EQ(OutcomeText(outcome), c.text);
    EXPECT_TRUE(OutcomeConsoleText(outcome, SystemWordsOf8).starts_with(c.text));
  }
}

// The console counts and names every unverified name, the page names first; a failed proof
// gives the system's words for its number.
TEST(UpdatedConsoleTextTest, CountsAndNamesTheUnverifiedNames) {
  ProbeSummary summary;
  summary.verdict = ProbeVerdict::kPageNamesFailed;
  summary.failed_page_names = {L"github.com"};
  summary.unverified_names = {L"a.github.io", L"b.github.io"};
  // "未验证的名称 3 个：github.com、a.github.io、b.github.io"
  const auto update = [](std::optional<ProbeSummary> proof, long number) {
    return CommandOutcome{HostsCommand::kUpdate, 0, std::move(proof), number};
  };
  EXPECT_THAT(OutcomeConsoleText(update(summary, 0), SystemWordsOf8),
              ::testing::EndsWith(L"\r\n\u672A\u9A8C\u8BC1\u7684\u540D\u79F0 3 \u4E2A\uFF1A"
                                  L"github.com\u3001a.github.io\u3001b.github.io"));
  EXPECT_EQ(OutcomeConsoleText(update(ProbeSummary{}, 0), SystemWordsOf8), kSuccessMessage);
  EXPECT_THAT(OutcomeConsoleText(update(std::nullopt, 8), SystemWordsOf8),
              ::testing::EndsWith(L"\uFF09\r\nNot enough memory."));
  // A number the system has no words for: the tip's number stays the only word of it.
  EXPECT_THAT(OutcomeConsoleText(update(std::nullopt, 9), SystemWordsOf8),
              ::testing::EndsWith(L"\u9519\u8BEF 9\uFF09"));
  // The restore and the removal have no proof to speak of.
  EXPECT_EQ(OutcomeConsoleText({HostsCommand::kRestore}, SystemWordsOf8), kRestoredMessage);
}

IpAddress Ip(const char* text) { return *ParseIpAddress(text); }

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
  // 名称 / hosts 中的地址 / 结果 / 更快的地址
  const Text header =
      L"\u540D\u79F0                       hosts \u4E2D\u7684\u5730\u5740   \u7ED3\u679C"
      L"        \u66F4\u5FEB\u7684\u5730\u5740\r\n";
  const struct {
    const char* name;
    std::vector<CheckRow> rows;
    Text table;
  } cases[] = {
      // 2 个名称无法连接；点「一键更新」可换到更快的地址 / … 连接被重置 / 超时
      {"failing and faster",
       {reset, fine, dead},
       L"2 \u4E2A\u540D\u79F0\u65E0\u6CD5\u8FDE\u63A5\uFF1B\u70B9\u300C\u4E00\u952E\u66F4"
       L"\u65B0\u300D\u53EF\u6362\u5230\u66F4\u5FEB\u7684\u5730\u5740\r\n\r\n" + header +
           L"github.com                 140.82.113.4     \u8FDE\u63A5\u88AB\u91CD\u7F6E  "
           L"20.205.243.166\uFF0815 ms\uFF09\r\n"
           L"raw.githubusercontent.com  185.199.108.133  14 ms\r\n"
           L"api.github.com             140.82.112.6     \u8D85\u65F6\r\n"},
      // 全部 1 个名称都能连接
      {"all verified",
       {fine},
       L"\u5168\u90E8 1 \u4E2A\u540D\u79F0\u90FD\u80FD\u8FDE\u63A5\r\n\r\n"
       L"\u540D\u79F0                       hosts \u4E2D\u7684\u5730\u5740   \u7ED3\u679C"
       L"   \u66F4\u5FEB\u7684\u5730\u5740\r\n"
       L"raw.githubusercontent.com  185.199.108.133  14 ms\r\n"},
      // hosts 文件中没有 GitHub 区块
      {"no block", {}, L"hosts \u6587\u4EF6\u4E2D\u6CA1\u6709 GitHub \u533A\u5757\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckTableText(c.rows), c.table);
  }
}

TEST(ProbeFailureTextTest, SaysEachKindInAWordOrTwo) {
  const struct {
    NetFault kind;
    Text text;
  } cases[] = {
      {NetFault::kRefused, L"\u62D2\u7EDD\u8FDE\u63A5"},
      {NetFault::kTimedOut, L"\u8D85\u65F6"},
      {NetFault::kStopped, L"\u8D85\u65F6"},
      {NetFault::kWrongName, L"\u8BC1\u4E66\u4E0D\u7B26"},
      {NetFault::kUntrusted, L"\u8BC1\u4E66\u4E0D\u53EF\u4FE1"},
      {NetFault::kExpired, L"\u8BC1\u4E66\u4E0D\u53EF\u4FE1"},
      {NetFault::kReset, L"\u8FDE\u63A5\u88AB\u91CD\u7F6E"},
      {NetFault::kOther, L"\u5931\u8D25\uFF08\u9519\u8BEF 42\uFF09"},
      // Faults the proof has no words for show their code.
      {NetFault::kChannel, L"\u5931\u8D25\uFF08\u9519\u8BEF 42\uFF09"},
      {NetFault::kAborted, L"\u5931\u8D25\uFF08\u9519\u8BEF 42\uFF09"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProbeFailureText(ProbeOutcome{std::nullopt, c.kind, 42}), c.text);
  }
}

}  // namespace
}  // namespace hostwick
