#include "app/failure_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/failure_numbers.h"

namespace hostwick {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// What a Chinese Windows says of a few codes; FormatMessageW ends its sentences with "。".
Text ChineseSystemWords(long code) {
  switch (code) {
    case 5: return L"拒绝访问。\r\n";
    case 12007: return L"无法解析服务器域名。";
    case 127: return L"找不到指定的程序。";
    default: return {};
  }
}

// A download that failed at every address, as the race reports it: each try's note here names
// the address with its query, which the report must not show.
Failure EveryAddressFailed() {
  std::vector<Failure> causes = {
      Failure(12007, "The download of https://cdn.jsdelivr.net/gh/x/hosts?rNum=3628 failed")
          .About(L"cdn.jsdelivr.net"),
      Failure::HttpStatus(404, "HTTP 404").About(L"fastly.jsdelivr.net"),
      Failure(kNoAnswerInTime, "no answer within 10 s").About(L"gcore.jsdelivr.net"),
      Failure(kAnswerTooLarge, "the answer is larger than 2048 KB").About(L"testingcf.jsdelivr.net"),
      Failure(kInvalidArgument, "The downloaded hosts list has no \"# GitHub Host Start\"")
          .About(L"raw.githubusercontent.com"),
      Failure(12157, "The download failed").About(L"a.example"),  // no words: the program's
      Failure(12999, "The download failed").About(L"b.example"),  // nobody's: the number
      // A code of the system in the statuses' range is not taken for one; a library the try
      // needed, and could not have, stands before the system's words.
      Failure(127, "The system library wininet.dll has no function InternetOpenW")
          .About(L"wininet.dll InternetOpenW")
          .About(L"c.example"),
  };
  return Failure(12007, "The hosts list could not be downloaded ... rNum=3628", std::move(causes));
}

const Text kDownloadFailed = L"无法下载 hosts 列表，hosts 文件未改动。";
const Text kCheckTheNetwork = L"请检查网络连接或代理设置，然后重试。";
const Text kClearReadOnly = L"请清除该文件的“只读”属性，或在安全软件中允许修改它，然后重试。";
const Text kHostsPath = L"C:\\windows\\system32\\drivers\\etc\\hosts";

Text NumberLine(long number) { return L"（错误 " + std::to_wstring(number) + L"）"; }

TEST(FailureReportTextTest, ADownloadReadsAsOneSentenceOneShortLinePerReasonAndTheNumberLast) {
  const Text text = FailureReportText(EveryAddressFailed(), ChineseSystemWords);
  EXPECT_EQ(text,
            kDownloadFailed + L"\r\n\r\n"
            L"cdn.jsdelivr.net：无法解析服务器域名。\r\n"
            L"fastly.jsdelivr.net：服务器答复 HTTP 404\r\n"
            L"gcore.jsdelivr.net：没有及时答复\r\n"
            L"testingcf.jsdelivr.net：答复过大，不是 hosts 列表\r\n"
            L"raw.githubusercontent.com：答复不是 hosts 列表（"
            L"应有 “# GitHub Host Start” 和 “# GitHub Host End” 两行）\r\n"
            L"a.example：安全通道出错。\r\n"
            L"b.example：错误 12999\r\n"
            L"c.example：wininet.dll InternetOpenW：找不到指定"
            L"的程序。\r\n\r\n" + NumberLine(12007));
  EXPECT_THAT(text, Not(HasSubstr(L"https://")));
  EXPECT_THAT(text, Not(HasSubstr(L"rNum")));
  EXPECT_THAT(text, Not(HasSubstr(L"。.")));
}

// Tries that failed alike, by host: `numbers` gives each host's number in turn.
Failure TriesFailing(std::vector<long> numbers) {
  const wchar_t* const hosts[] = {L"cdn.jsdelivr.net", L"fastly.jsdelivr.net",
                                  L"gcore.jsdelivr.net", L"testingcf.jsdelivr.net",
                                  L"raw.githubusercontent.com"};
  std::vector<Failure> causes;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    causes.push_back(Failure(numbers[i], "failed").About(hosts[i]));
  }
  return Failure(numbers.front(), "every address failed", std::move(causes));
}

struct ReportCase {
  const char* name;
  Failure failure;
  Text text;
};

class FailureReportCaseTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(FailureReportCaseTest, SaysWhatHappenedWhatToDoTheDetailsAndTheNumberLast) {
  EXPECT_EQ(FailureReportText(GetParam().failure, ChineseSystemWords), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailureReportCaseTest,
    ::testing::Values(
        // Offline: every address fails alike. Said once, the hosts counted, and the remedy.
        ReportCase{"offline", TriesFailing({12007, 12007, 12007, 12007, 12007}),
                   kDownloadFailed + L"\r\n" + kCheckTheNetwork + L"\r\n\r\n"
                   L"5 个地址：无法解析服务器域名。\r\n\r\n" + NumberLine(12007)},
        // A network that lets nothing through in two ways: one line for each, in the order
        // they first came.
        ReportCase{"two_network_reasons",
                   TriesFailing({12002, 12002, 12029, kNoAnswerInTime, 12002}),
                   kDownloadFailed + L"\r\n" + kCheckTheNetwork + L"\r\n\r\n"
                   L"3 个地址：操作超时。\r\n"
                   L"gcore.jsdelivr.net：无法与服务器建立连接。\r\n"
                   L"testingcf.jsdelivr.net：没有及时答复\r\n\r\n" +
                       NumberLine(12002)},
        // A library the tries needed stays with their reason when they are counted.
        ReportCase{"counted_with_what_they_concern",
                   [] {
                     std::vector<Failure> causes;
                     for (const wchar_t* host : {L"cdn.jsdelivr.net", L"fastly.jsdelivr.net"}) {
                       causes.push_back(Failure(127, "x").About(L"wininet.dll InternetOpenW")
                                            .About(host));
                     }
                     return Failure(127, "x", std::move(causes));
                   }(),
                   kDownloadFailed + L"\r\n\r\n2 个地址：wininet.dll InternetOpenW"
                   L"：找不到指定的程序。\r\n\r\n" +
                       NumberLine(127)},
        // A server that answered is no network fault: no advice to check the network.
        ReportCase{"one_server_answered",
                   [] {
                     std::vector<Failure> causes = {
                         Failure(12007, "x").About(L"cdn.jsdelivr.net"),
                         Failure::HttpStatus(404, "x").About(L"fastly.jsdelivr.net")};
                     return Failure(12007, "x", std::move(causes));
                   }(),
                   kDownloadFailed + L"\r\n\r\n"
                   L"cdn.jsdelivr.net：无法解析服务器域名。\r\n"
                   L"fastly.jsdelivr.net：服务器答复 HTTP 404\r\n\r\n" +
                       NumberLine(12007)},
        // The hosts file refused, as the store names it: the file, the remedy, the system's
        // words.
        ReportCase{"read_only_hosts_file",
                   Failure(5, "The hosts file is read-only").About(kHostsPath),
                   L"无法写入以下文件，hosts 文件未改动：\r\n" + kHostsPath + L"\r\n" +
                       kClearReadOnly +
                       L"\r\n\r\n拒绝访问。\r\n\r\n" + NumberLine(5)},
        // Held by another program: the same remedy; without system words, no details.
        ReportCase{"sharing_violation",
                   Failure(32, "in use").About(kHostsPath + L".hostwick.bak"),
                   L"无法写入以下文件，hosts 文件未改动：\r\n" + kHostsPath +
                       L".hostwick.bak\r\n" + kClearReadOnly + L"\r\n\r\n" + NumberLine(32)},
        // Access denied on what is no file (the daily task, by its path in the scheduler) is
        // no refused file: the sentence of any code, and what it concerns.
        ReportCase{"access_denied_on_a_task",
                   Failure(5, "denied").About(L"\\Hostwick\\Daily update"),
                   L"操作没有完成。\r\n\r\n\\Hostwick\\Daily update"
                   L"：拒绝访问。\r\n\r\n" + NumberLine(5)},
        // The running program's file, which the daily copy reads and never writes: not the
        // hosts file, so no read-only remedy for it.
        ReportCase{"access_denied_on_the_program_file",
                   Failure(5, "locked").About(L"C:\\Users\\a\\Hostwick.exe"),
                   L"操作没有完成。\r\n\r\nC:\\Users\\a\\Hostwick.exe"
                   L"：拒绝访问。\r\n\r\n" + NumberLine(5)},
        // The daily copy's refusal, with the file it names.
        ReportCase{"program_file_replaced",
                   Failure(kProgramFileReplaced, "replaced").About(L"C:\\Users\\a\\Hostwick.exe"),
                   L"程序文件已被替换：C:\\Users\\a\\Hostwick.exe 已不是正在运行的这个程序（"
                   L"它在程序启动后被改名或换成了别的文件），所以没有复制任何文件，也没有开启每天自"
                   L"动更新。\r\n\r\n（错误 H-12）"},
        // The program's own number: its sentence says it all, the number in its short form;
        // the note is not shown.
        ReportCase{"own_number", Failure(kNoBackup, "There is no backup"),
                   L"还没有备份，无可恢复，hosts 文件未改动。"
                   L"\r\n\r\n（错误 H-7）"},
        // A code of the system: 操作没有完成。 then its words, without their line break and
        // without a full stop added after "。".
        ReportCase{"system_code", Failure(5, "The hosts file could not be opened: x."),
                   L"操作没有完成。\r\n\r\n"
                   L"拒绝访问。\r\n\r\n" + NumberLine(5)},
        // With what it concerns: the library and the function.
        ReportCase{"system_code_about",
                   Failure(127, "The system library wininet.dll has no function")
                       .About(L"wininet.dll InternetOpenW"),
                   L"操作没有完成。\r\n\r\n"
                   L"wininet.dll InternetOpenW：找不到指定的程序。\r\n\r\n" + NumberLine(127)},
        // No words anywhere: the number alone says it.
        ReportCase{"system_code_without_words", Failure(1113, "no mapping"),
                   L"操作没有完成。\r\n\r\n" + NumberLine(1113)}),
    [](const auto& p) { return std::string(p.param.name); });

// The program's own numbers read "H-" and what is left below bit 29; the system's, an
// HRESULT's and an HTTP status stay decimal, as Windows shows them.
TEST(FailureNumberTextTest, ShortensOnlyTheProgramsOwnNumbers) {
  const struct {
    long number;
    const wchar_t* text;
  } cases[] = {
      {kInvalidArgument, L"H-1"},
      {kNoBackup, L"H-7"},
      {kNoBlock, L"H-10"},
      {kProgramFileReplaced, L"H-12"},
      {5, L"5"},
      {12029, L"12029"},
      {404, L"404"},
      // E_ACCESSDENIED: the sign bit set, bit 29 clear.
      {static_cast<std::int32_t>(0x80070005U), L"-2147024891"},
      // An HRESULT failure with the customer bit: negative, not the program's.
      {static_cast<std::int32_t>(0xA0000001U), L"-1610612735"},
      // Bit 30 beside bit 29 is no number of the program's.
      {0x60000001L, L"1610612737"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FailureNumberText(c.number), c.text) << c.number;
  }
  for (const long own : kOwnFailureNumbers) {
    EXPECT_TRUE(FailureNumberText(own).starts_with(L"H-")) << own;
    EXPECT_LT(FailureNumberText(own).size(), 6u) << "short enough to read out: " << own;
  }
}

TEST(FailureLineTest, IsTheReportOnOneLineOfAbout160CharactersWithTheNumberLast) {
  const Text line = FailureLine(EveryAddressFailed(), ChineseSystemWords);
  EXPECT_EQ(line.find_first_of(L"\r\n"), Text::npos);
  EXPECT_LE(line.size(), 160u) << "the line may not run on";
  EXPECT_THAT(line, ::testing::StartsWith(kDownloadFailed + L" cdn.jsdelivr.net："));
  // The details that do not fit give way to "…"; the number always ends the line.
  EXPECT_THAT(line, ::testing::EndsWith(L" … " + NumberLine(12007)));
  EXPECT_THAT(line, Not(HasSubstr(L"c.example")));
  EXPECT_THAT(line, Not(HasSubstr(L"  ")));

  EXPECT_EQ(FailureLine(TriesFailing({12007, 12007, 12007, 12007, 12007}), ChineseSystemWords),
            kDownloadFailed + L" " + kCheckTheNetwork +
                L" 5 个地址：无法解析服务器域名。 " + NumberLine(12007));
  EXPECT_EQ(FailureLine(Failure(5, "x").About(kHostsPath), ChineseSystemWords),
            L"无法写入以下文件，hosts 文件未改动： " + kHostsPath + L" " + kClearReadOnly +
                L" 拒绝访问。 " + NumberLine(5));
}

}  // namespace
}  // namespace hostwick
