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

TEST(FailureReportTextTest, ADownloadReadsAsItsNumberOneSentenceAndOneShortLinePerAddress) {
  const Text text = FailureReportText(EveryAddressFailed(), ChineseSystemWords);
  EXPECT_EQ(text,
            // 错误 12007 / 无法从任何地址下载 hosts 列表，hosts 文件未改动。
            L"\u9519\u8BEF 12007\r\n\r\n"
            L"\u65E0\u6CD5\u4ECE\u4EFB\u4F55\u5730\u5740\u4E0B\u8F7D hosts \u5217\u8868\uFF0C"
            L"hosts \u6587\u4EF6\u672A\u6539\u52A8\u3002\r\n"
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
            L"\u7684\u7A0B\u5E8F\u3002");
  EXPECT_THAT(text, Not(HasSubstr(L"https://")));
  EXPECT_THAT(text, Not(HasSubstr(L"rNum")));
  EXPECT_THAT(text, Not(HasSubstr(L"\u3002.")));
}

struct SingleCase {
  const char* name;
  Failure failure;
  Text text;
};

class FailureReportSingleTest : public ::testing::TestWithParam<SingleCase> {};

TEST_P(FailureReportSingleTest, GivesTheNumberTheSentenceAndTheSystemsWordsAsTheyAre) {
  EXPECT_EQ(FailureReportText(GetParam().failure, ChineseSystemWords), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailureReportSingleTest,
    ::testing::Values(
        // The program's own number: its sentence says it all; the English description is not
        // shown. 还没有 hosts 文件的备份，无可恢复，hosts 文件未改动。
        SingleCase{"own_number", Failure(kNoBackup, L"There is no backup"),
                   L"\u9519\u8BEF " + std::to_wstring(kNoBackup) +
                       L"\r\n\r\n\u8FD8\u6CA1\u6709 hosts \u6587\u4EF6\u7684\u5907\u4EFD\uFF0C"
                       L"\u65E0\u53EF\u6062\u590D\uFF0Chosts \u6587\u4EF6\u672A\u6539\u52A8\u3002"},
        // A code of the system: 操作没有完成。 then its words, without their line break and
        // without a full stop added after "。".
        SingleCase{"system_code", Failure(5, L"The hosts file could not be opened: x."),
                   L"\u9519\u8BEF 5\r\n\r\n\u64CD\u4F5C\u6CA1\u6709\u5B8C\u6210\u3002\r\n"
                   L"\u62D2\u7EDD\u8BBF\u95EE\u3002"},
        // With what it concerns: the library and the function.
        SingleCase{"system_code_about",
                   Failure(127, L"The system library wininet.dll has no function")
                       .About(L"wininet.dll InternetOpenW"),
                   L"\u9519\u8BEF 127\r\n\r\n\u64CD\u4F5C\u6CA1\u6709\u5B8C\u6210\u3002\r\n"
                   L"wininet.dll InternetOpenW\uFF1A\u627E\u4E0D\u5230\u6307\u5B9A\u7684\u7A0B"
                   L"\u5E8F\u3002"},
        // No words anywhere: the number alone says it.
        SingleCase{"system_code_without_words", Failure(1113, L"no mapping"),
                   L"\u9519\u8BEF 1113\r\n\r\n\u64CD\u4F5C\u6CA1\u6709\u5B8C\u6210\u3002"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(FailureLineTest, IsTheReportOnOneLine) {
  const Text line = FailureLine(EveryAddressFailed(), ChineseSystemWords);
  EXPECT_EQ(line.find_first_of(L"\r\n"), Text::npos);
  // 错误 12007：无法从任何地址下载 hosts 列表，hosts 文件未改动。 cdn.jsdelivr.net：...
  EXPECT_THAT(line, ::testing::StartsWith(
                        L"\u9519\u8BEF 12007\uFF1A\u65E0\u6CD5\u4ECE\u4EFB\u4F55\u5730\u5740"));
  EXPECT_THAT(line, HasSubstr(L"\u3002 cdn.jsdelivr.net\uFF1A"));
  EXPECT_THAT(line, HasSubstr(L" b.example\uFF1A\u9519\u8BEF 12999 c.example\uFF1A"));
  EXPECT_THAT(line, Not(HasSubstr(L"  ")));
  EXPECT_EQ(FailureLine(Failure(5, L"x"), ChineseSystemWords),
            L"\u9519\u8BEF 5\uFF1A\u64CD\u4F5C\u6CA1\u6709\u5B8C\u6210\u3002 "
            L"\u62D2\u7EDD\u8BBF\u95EE\u3002");
}

}  // namespace
}  // namespace hostwick
