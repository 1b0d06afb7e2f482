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
      {"pages_failed", pages_failed, 2,
       L"已更新，但 github.com、api.github.com 无法连接" +
           kLeftOutTwo,
       true},
      {"no_direct_connection", no_direct, 0,
       L"已更新，但无法直接连接 GitHub，可能需要代理",
       true},
      {"proof_failed", std::nullopt, 2,
       L"已更新，但未能检查地址（错误 8）" + kLeftOutTwo,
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
  const auto update = [](std::optional<ProbeSummary> proof, long number) {
    return CommandOutcome{HostsCommand::kUpdate, 0, std::move(proof), number};
  };
  EXPECT_THAT(OutcomeConsoleText(update(summary, 0), SystemWordsOf8),
              ::testing::EndsWith(L"\r\n未验证的名称 3 个：github.com、a.github.io、b.github.io"));
  EXPECT_EQ(OutcomeConsoleText(update(ProbeSummary{}, 0), SystemWordsOf8), kSuccessMessage);
  EXPECT_THAT(OutcomeConsoleText(update(std::nullopt, 8), SystemWordsOf8),
              ::testing::EndsWith(L"）\r\nNot enough memory."));
  // A number the system has no words for: the tip's number stays the only word of it.
  EXPECT_THAT(OutcomeConsoleText(update(std::nullopt, 9), SystemWordsOf8),
              ::testing::EndsWith(L"错误 9）"));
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
  const Text header = L"名称                       hosts 中的地址   结果        更快的地址\r\n";
  const struct {
    const char* name;
    std::vector<CheckRow> rows;
    Text table;
  } cases[] = {
      // 2 个名称无法连接；点「一键更新」可换到更快的地址 / … 连接被重置 / 超时
      {"failing and faster",
       {reset, fine, dead},
       L"2 个名称无法连接；点「一键更新」可换到更快的地址\r\n\r\n" + header +
           L"github.com                 140.82.113.4     连接被重置  20.205.243.166（15 ms）\r\n"
           L"raw.githubusercontent.com  185.199.108.133  14 ms\r\n"
           L"api.github.com             140.82.112.6     超时\r\n"},
      {"all verified",
       {fine},
       L"全部 1 个名称都能连接\r\n\r\n"
       L"名称                       hosts 中的地址   结果   更快的地址\r\n"
       L"raw.githubusercontent.com  185.199.108.133  14 ms\r\n"},
      {"no block", {}, L"hosts 文件中没有 GitHub 区块\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckTableText(c.rows), c.table);
  }
  // Through the system's proxy, the summary line says what the pins serve; the rest stays.
  EXPECT_EQ(CheckTableText(cases[1].rows, true),
            L"全部 1 个名称都能连接；浏览器走代理，hosts 仅对直连生效\r\n\r\n"
            L"名称                       hosts 中的地址   结果   更快的地址\r\n"
            L"raw.githubusercontent.com  185.199.108.133  14 ms\r\n");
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
