#include "app/failure_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/failure_numbers.h"

namespace hostwick {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// What a Chinese Windows says of a few codes; FormatMessageW ends its sentences with "。".
Text ChineseSystemWords(long code) {
  switch (code) {
    case 5: return L"\u62D2\u7EDD\u8BBF\u95EE\u3002\r\n";                                // 拒绝访问。
    case 12007: return L"\u65E0\u6CD5\u89E3\u6790\u670D\u52A1\u5668\u57DF\u540D\u3002";  // 无法解析服务器域名。
    case 127: return L"\u627E\u4E0D\u5230\u6307\u5B9A\u7684\u7A0B\u5E8F\u3002";          // 找不到指定的程序。
    default: return {};
  }
}

// A download that failed at every address, as the race reports it: each try's description
// names the address with its query, which the report must not show.
Failure EveryAddressFailed() {
  std::vector<Failure> causes = {
      Failure(12007, L"The download of https://cdn.jsdelivr.net/gh/x/hosts?rNum=3628 failed")
          .About(L"cdn.jsdelivr.net"),
      Failure::HttpStatus(404, L"HTTP 404").About(L"fastly.jsdelivr.net"),
      Failure(kNoAnswerInTime, L"no answer within 10 s").About(L"gcore.jsdelivr.net"),
      Failure(kAnswerTooLarge, L"the answer is larger than 2048 KB").About(L"testingcf.jsdelivr.net"),
      Failure(kInvalidArgument, L"The downloaded hosts list has no \"# GitHub Host Start\"")
          .About(L"raw.githubusercontent.com"),
      Failure(12157, L"The download failed").About(L"a.example"),  // no words: the program's
      Failure(12999, L"The download failed").About(L"b.example"),  // nobody's: the number
      // A code of the system in the statuses' range is not taken for one; a library the try
      // needed, and could not have, stands before the system's words.
      Failure(127, L"The system library wininet.dll has no function InternetOpenW")
          .About(L"wininet.dll InternetOpenW")
          .About(L"c.example"),
  };
  return Failure(12007, L"The hosts list could not be downloaded ... rNum=3628", std::move(causes));
}

// 无法从任何地址下载 hosts 列表，hosts 文件未改动。
const Text kDownloadFailed =
    L"\u65E0\u6CD5\u4ECE\u4EFB\u4F55\u5730\u5740\u4E0B\u8F7D hosts \u5217\u8868\uFF0C"
    L"hosts \u6587\u4EF6\u672A\u6539\u52A8\u3002";
// 请检查网络连接或代理设置，然后重试。
const Text kCheckTheNetwork =
    L"\u8BF7\u68C0\u67E5\u7F51\u7EDC\u8FDE\u63A5\u6216\u4EE3\u7406\u8BBE\u7F6E\uFF0C\u7136"
    L"\u540E\u91CD\u8BD5\u3002";
// 请清除该文件的“只读”属性，或在安全软件中允许修改它，然后重试。
const Text kClearReadOnly =
    L"\u8BF7\u6E05\u9664\u8BE5\u6587\u4EF6\u7684\u201C\u53EA\u8BFB\u201D\u5C5E\u6027\uFF0C"
    L"\u6216\u5728\u5B89\u5168\u8F6F\u4EF6\u4E2D\u5141\u8BB8\u4FEE\u6539\u5B83\uFF0C\u7136"
    L"\u540E\u91CD\u8BD5\u3002";
const Text kHostsPath = L"C:\\windows\\system32\\drivers\\etc\\hosts";

// （错误 N）
Text NumberLine(long number) { return L"\uFF08\u9519\u8BEF " + std::to_wstring(number) + L"\uFF09"; }

TEST(FailureReportTextTest, ADownloadReadsAsOneSentenceOneShortLinePerReasonAndTheNumberLast) {
  const Text text = FailureReportText(EveryAddressFailed(), ChineseSystemWords);
  EXPECT_EQ(text,
            kDownloadFailed + L"\r\n\r\n"
            // cdn.jsdelivr.net：无法解析服务器域名。
            L"cdn.jsdelivr.net\uFF1A\u65E0\u6CD5\u89E3\u6790\u670D\u52A1\u5668\u57DF\u540D\u3002\r\n"
            // fastly.jsdelivr.net：服务器答复 HTTP 404
            L"fastly.jsdelivr.net\uFF1A\u670D\u52A1\u5668\u7B54\u590D HTTP 404\r\n"
            // gcore.jsdelivr.net：没有及时答复
            L"gcore.jsdelivr.net\uFF1A\u6CA1\u6709\u53CA\u65F6\u7B54\u590D\r\n"
            // testingcf.jsdelivr.net：答复过大，不是 hosts 列表
            L"testingcf.jsdelivr.net\uFF1A\u7B54\u590D\u8FC7\u5927\uFF0C\u4E0D\u662F hosts "
            L"\u5217\u8868\r\n"
            // raw.githubusercontent.com：答复不是 hosts 列表（应有 “# GitHub Host Start” 和
            // “# GitHub Host End” 两行）
            L"raw.githubusercontent.com\uFF1A\u7B54\u590D\u4E0D\u662F hosts \u5217\u8868\uFF08"
            L"\u5E94\u6709 \u201C# GitHub Host Start\u201D \u548C \u201C# GitHub Host End\u201D "
            L"\u4E24\u884C\uFF09\r\n"
            // a.example：安全通道出错。
            L"a.example\uFF1A\u5B89\u5168\u901A\u9053\u51FA\u9519\u3002\r\n"
            // b.example：错误 12999
            L"b.example\uFF1A\u9519\u8BEF 12999\r\n"
            // c.example：wininet.dll InternetOpenW：找不到指定的程序。
            L"c.example\uFF1Awininet.dll InternetOpenW\uFF1A\u627E\u4E0D\u5230\u6307\u5B9A"
            L"\u7684\u7A0B\u5E8F\u3002\r\n\r\n" + NumberLine(12007));
  EXPECT_THAT(text, Not(HasSubstr(L"https://")));
  EXPECT_THAT(text, Not(HasSubstr(L"rNum")));
  EXPECT_THAT(text, Not(HasSubstr(L"\u3002.")));
}

// Tries that failed alike, by host: `reasons` gives each host's number in turn.
Failure TriesFailing(std::vector<long> numbers) {
  const wchar_t* const hosts[] = {L"cdn.jsdelivr.net", L"fastly.jsdelivr.net",
                                  L"gcore.jsdelivr.net", L"testingcf.jsdelivr.net",
                                  L"raw.githubusercontent.com"};
  std::vector<Failure> causes;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    causes.push_back(Failure(numbers[i], L"failed").About(hosts[i]));
  }
  return Failure(numbers.front(), L"every address failed", std::move(causes));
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
        // 5 个地址：无法解析服务器域名。
        ReportCase{"offline", TriesFailing({12007, 12007, 12007, 12007, 12007}),
                   kDownloadFailed + L"\r\n" + kCheckTheNetwork + L"\r\n\r\n"
                   L"5 \u4E2A\u5730\u5740\uFF1A\u65E0\u6CD5\u89E3\u6790\u670D\u52A1\u5668\u57DF"
                   L"\u540D\u3002\r\n\r\n" + NumberLine(12007)},
        // A network that lets nothing through in two ways: one line for each, in the order
        // they first came. 3 个地址：操作超时。 / gcore.jsdelivr.net：无法与服务器建立连接。
        ReportCase{"two_network_reasons",
                   TriesFailing({12002, 12002, 12029, kNoAnswerInTime, 12002}),
                   kDownloadFailed + L"\r\n" + kCheckTheNetwork + L"\r\n\r\n"
                   L"3 \u4E2A\u5730\u5740\uFF1A\u64CD\u4F5C\u8D85\u65F6\u3002\r\n"
                   L"gcore.jsdelivr.net\uFF1A\u65E0\u6CD5\u4E0E\u670D\u52A1\u5668\u5EFA\u7ACB"
                   L"\u8FDE\u63A5\u3002\r\n"
                   L"testingcf.jsdelivr.net\uFF1A\u6CA1\u6709\u53CA\u65F6\u7B54\u590D\r\n\r\n" +
                       NumberLine(12002)},
        // A library the tries needed stays with their reason when they are counted.
        // 2 个地址：wininet.dll InternetOpenW：找不到指定的程序。
        ReportCase{"counted_with_what_they_concern",
                   [] {
                     std::vector<Failure> causes;
                     for (const wchar_t* host : {L"cdn.jsdelivr.net", L"fastly.jsdelivr.net"}) {
                       causes.push_back(Failure(127, L"x").About(L"wininet.dll InternetOpenW")
                                            .About(host));
                     }
                     return Failure(127, L"x", std::move(causes));
                   }(),
                   kDownloadFailed + L"\r\n\r\n2 \u4E2A\u5730\u5740\uFF1Awininet.dll InternetOpenW"
                   L"\uFF1A\u627E\u4E0D\u5230\u6307\u5B9A\u7684\u7A0B\u5E8F\u3002\r\n\r\n" +
                       NumberLine(127)},
        // A server that answered is no network fault: no advice to check the network.
        ReportCase{"one_server_answered",
                   [] {
                     std::vector<Failure> causes = {
                         Failure(12007, L"x").About(L"cdn.jsdelivr.net"),
                         Failure::HttpStatus(404, L"x").About(L"fastly.jsdelivr.net")};
                     return Failure(12007, L"x", std::move(causes));
                   }(),
                   kDownloadFailed + L"\r\n\r\n"
                   L"cdn.jsdelivr.net\uFF1A\u65E0\u6CD5\u89E3\u6790\u670D\u52A1\u5668\u57DF"
                   L"\u540D\u3002\r\n"
                   L"fastly.jsdelivr.net\uFF1A\u670D\u52A1\u5668\u7B54\u590D HTTP 404\r\n\r\n" +
                       NumberLine(12007)},
        // The hosts file refused, as the store names it: the file, the remedy, the system's
        // words. 无法写入 <path>，hosts 文件未改动。 / 拒绝访问。
        ReportCase{"read_only_hosts_file",
                   Failure(5, L"The hosts file is read-only").About(kHostsPath),
                   L"\u65E0\u6CD5\u5199\u5165 " + kHostsPath +
                       L"\uFF0Chosts \u6587\u4EF6\u672A\u6539\u52A8\u3002\r\n" + kClearReadOnly +
                       L"\r\n\r\n\u62D2\u7EDD\u8BBF\u95EE\u3002\r\n\r\n" + NumberLine(5)},
        // Held by another program: the same remedy; without system words, no details.
        ReportCase{"sharing_violation",
                   Failure(32, L"in use").About(kHostsPath + L".hostwick.bak"),
                   L"\u65E0\u6CD5\u5199\u5165 " + kHostsPath +
                       L".hostwick.bak\uFF0Chosts \u6587\u4EF6\u672A\u6539\u52A8\u3002\r\n" +
                       kClearReadOnly + L"\r\n\r\n" + NumberLine(32)},
        // Access denied on what is no file (the daily task, by its path in the scheduler) is
        // no refused file: the sentence of any code, and what it concerns.
        ReportCase{"access_denied_on_a_task",
                   Failure(5, L"denied").About(L"\\Hostwick\\Daily update"),
                   L"\u64CD\u4F5C\u6CA1\u6709\u5B8C\u6210\u3002\r\n\r\n\\Hostwick\\Daily update"
                   L"\uFF1A\u62D2\u7EDD\u8BBF\u95EE\u3002\r\n\r\n" + NumberLine(5)},
        // The daily copy's refusal, with the file it names. 程序文件已被替换：<path> 已不是正在运行的
        // 这个程序（它在程序启动后被改名或换成了别的文件），所以没有复制任何文件，也没有开启每天自动更新。
        ReportCase{"program_file_replaced",
                   Failure(kProgramFileReplaced, L"replaced").About(L"C:\\Users\\a\\Hostwick.exe"),
                   L"\u7A0B\u5E8F\u6587\u4EF6\u5DF2\u88AB\u66FF\u6362\uFF1AC:\\Users\\a\\Hostwick.exe"
                   L" \u5DF2\u4E0D\u662F\u6B63\u5728\u8FD0\u884C\u7684\u8FD9\u4E2A\u7A0B\u5E8F\uFF08"
                   L"\u5B83\u5728\u7A0B\u5E8F\u542F\u52A8\u540E\u88AB\u6539\u540D\u6216\u6362\u6210"
                   L"\u4E86\u522B\u7684\u6587\u4EF6\uFF09\uFF0C\u6240\u4EE5\u6CA1\u6709\u590D\u5236"
                   L"\u4EFB\u4F55\u6587\u4EF6\uFF0C\u4E5F\u6CA1\u6709\u5F00\u542F\u6BCF\u5929\u81EA"
                   L"\u52A8\u66F4\u65B0\u3002\r\n\r\n" + NumberLine(kProgramFileReplaced)},
        // The program's own number: its sentence says it all; the English description is not
        // shown. 还没有 hosts 文件的备份，无可恢复，hosts 文件未改动。
        ReportCase{"own_number", Failure(kNoBackup, L"There is no backup"),
                   L"\u8FD8\u6CA1\u6709 hosts \u6587\u4EF6\u7684\u5907\u4EFD\uFF0C"
                   L"\u65E0\u53EF\u6062\u590D\uFF0Chosts \u6587\u4EF6\u672A\u6539\u52A8\u3002"
                   L"\r\n\r\n" + NumberLine(kNoBackup)},
        // A code of the system: 操作没有完成。 then its words, without their line break and
        // without a full stop added after "。".
        ReportCase{"system_code", Failure(5, L"The hosts file could not be opened: x."),
                   L"\u64CD\u4F5C\u6CA1\u6709\u5B8C\u6210\u3002\r\n\r\n"
                   L"\u62D2\u7EDD\u8BBF\u95EE\u3002\r\n\r\n" + NumberLine(5)},
        // With what it concerns: the library and the function.
        ReportCase{"system_code_about",
                   Failure(127, L"The system library wininet.dll has no function")
                       .About(L"wininet.dll InternetOpenW"),
                   L"\u64CD\u4F5C\u6CA1\u6709\u5B8C\u6210\u3002\r\n\r\n"
                   L"wininet.dll InternetOpenW\uFF1A\u627E\u4E0D\u5230\u6307\u5B9A\u7684\u7A0B"
                   L"\u5E8F\u3002\r\n\r\n" + NumberLine(127)},
        // No words anywhere: the number alone says it.
        ReportCase{"system_code_without_words", Failure(1113, L"no mapping"),
                   L"\u64CD\u4F5C\u6CA1\u6709\u5B8C\u6210\u3002\r\n\r\n" + NumberLine(1113)}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(FailureLineTest, IsTheReportOnOneLineOfAbout160CharactersWithTheNumberLast) {
  const Text line = FailureLine(EveryAddressFailed(), ChineseSystemWords);
  EXPECT_EQ(line.find_first_of(L"\r\n"), Text::npos);
  EXPECT_LE(line.size(), 160u) << "the line may not run on";
  EXPECT_THAT(line, ::testing::StartsWith(kDownloadFailed + L" cdn.jsdelivr.net\uFF1A"));
  // The details that do not fit give way to "…"; the number always ends the line.
  EXPECT_THAT(line, ::testing::EndsWith(L" \u2026 " + NumberLine(12007)));
  EXPECT_THAT(line, Not(HasSubstr(L"c.example")));
  EXPECT_THAT(line, Not(HasSubstr(L"  ")));

  EXPECT_EQ(FailureLine(TriesFailing({12007, 12007, 12007, 12007, 12007}), ChineseSystemWords),
            kDownloadFailed + L" " + kCheckTheNetwork +
                L" 5 \u4E2A\u5730\u5740\uFF1A\u65E0\u6CD5\u89E3\u6790\u670D\u52A1\u5668\u57DF"
                L"\u540D\u3002 " + NumberLine(12007));
  EXPECT_EQ(FailureLine(Failure(5, L"x").About(kHostsPath), ChineseSystemWords),
            L"\u65E0\u6CD5\u5199\u5165 " + kHostsPath +
                L"\uFF0Chosts \u6587\u4EF6\u672A\u6539\u52A8\u3002 " + kClearReadOnly +
                L" \u62D2\u7EDD\u8BBF\u95EE\u3002 " + NumberLine(5));
}

}  // namespace
}  // namespace hostwick
