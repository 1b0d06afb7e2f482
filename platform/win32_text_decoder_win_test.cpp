/*
 * Checks the decoder through its factory: a table of bodies that must decode to exact text, a
 * character set name that must be refused, and a body of several megabytes.
 */
#include <gtest/gtest.h>

#include "platform/failure.h"
#include "platform/win32_platform.h"
#include "testing/failure_matchers.h"

namespace hostwick {
namespace {

struct DecodeCase {
  // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  Bytes bytes;
  Text charset;
  Text expected;
};

class Win32TextDecoderTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Win32TextDecoderTest, DecodesWholeBody) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(MakeWin32TextDecoder()->Decode(c.bytes, c.charset), c.expected);
}

// A literal is split where the next letter would be read as another hex digit, as the b after \xFF
// would. The row with a NUL passes its length, 3, because a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, Win32TextDecoderTest,
    ::testing::Values(
        DecodeCase{"Ascii", "140.82.112.4 github.com\r\n", L"UTF-8",
                   L"140.82.112.4 github.com\r\n"},
        DecodeCase{"ChineseUtf8", "\xE6\x81\xAD\xE5\x96\x9C # \xE6\x9B\xB4\xE6\x96\xB0", L"UTF-8",
                   L"恭喜 # 更新"},
        DecodeCase{"LeadingBomDropped", "\xEF\xBB\xBF# GitHub Host Start", L"UTF-8",
                   L"# GitHub Host Start"},
        DecodeCase{"OnlyTheLeadingBomDropped", "\xEF\xBB\xBF" "a\xEF\xBB\xBF", L"UTF-8",
                   L"a\uFEFF"},
        DecodeCase{"InvalidBytesBecomeReplacement", "a\xFF" "b\xC3", L"UTF-8",
                   L"a\uFFFD" L"b\uFFFD"},
        DecodeCase{"EmptyBody", "", L"UTF-8", L""},
        DecodeCase{"OnlyABom", "\xEF\xBB\xBF", L"UTF-8", L""},
        DecodeCase{"CharsetNameIgnoresCase", "\xE4\xB8\xAD", L"utf-8", L"中"},
        DecodeCase{"Gbk", "\xD6\xD0\xCE\xC4", L"GBK", L"中文"},
        DecodeCase{"EmbeddedNulKept", Bytes("a\0b", 3), L"UTF-8", Text(L"a\0b", 3)}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(Win32TextDecoderFailureTest, UnknownCharsetIsAFailure) {
  EXPECT_THAT([] { MakeWin32TextDecoder()->Decode("abc", L"x-no-such-charset"); },
              testing::ThrowsFailure(kInvalidArgument, ::testing::HasSubstr("character set")));
}

// Each round adds 12 bytes but 10 characters, so 4,800,000 bytes must become 4,000,000 characters.
TEST(Win32TextDecoderFailureTest, DecodesSeveralMegabytesWhole) {
  Bytes body;
  Text expected;
  for (int i = 0; i < 400000; ++i) {
    body += "\xE4\xB8\xAD" "1.2.3.4\r\n";
    expected += L"中" L"1.2.3.4\r\n";
  }
  EXPECT_EQ(MakeWin32TextDecoder()->Decode(body, L"UTF-8"), expected);
}

}  // namespace
}  // namespace hostwick
