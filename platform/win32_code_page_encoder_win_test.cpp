#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/win32_platform.h"

namespace hostwick {
namespace {

// Wine takes the ANSI code page from the locale, so a case for one code page runs only where it
// is the system's; the test program is run under 1252 and under 936.
struct EncodeCase {
  const char* name;
  UINT code_page;  // 0: any
  Text text;
  Bytes expected;
};

class CodePageEncoderTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(CodePageEncoderTest, UsesTheAnsiCodePageWithoutBestFit) {
  const EncodeCase& c = GetParam();
  if (c.code_page != 0 && c.code_page != ::GetACP()) {
    GTEST_SKIP() << "for code page " << c.code_page << "; this system's is " << ::GetACP();
  }
  EXPECT_EQ(MakeWin32CodePageEncoder()->Encode(c.text), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CodePageEncoderTest,
    ::testing::Values(
        EncodeCase{"Ascii", 0, L"# GitHub Host Start\r\n1.2.3.4 github.com",
                   "# GitHub Host Start\r\n1.2.3.4 github.com"},
        EncodeCase{"Empty", 0, L"", ""},
        EncodeCase{"WesternUnrepresentable", 1252, L"a中文b", "a??b"},
        // Best fit would write 'A' and '1': a different text than the one downloaded.
        EncodeCase{"WesternNoBestFit", 1252, L"\u0100①", "??"},
        EncodeCase{"WesternRepresentable", 1252, L"caf\u00E9", "caf\xE9"},
        EncodeCase{"ChineseRepresentable", 936, L"中文", "\xD6\xD0\xCE\xC4"},
        EncodeCase{"ChineseUnrepresentable", 936, L"x\u0E01y", "x?y"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace hostwick
