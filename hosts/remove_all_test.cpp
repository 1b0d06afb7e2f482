#include "hosts/remove_all.h"

#include <gtest/gtest.h>

namespace hostwick {
namespace {

struct RemoveAllCase {
  const wchar_t* text;
  const wchar_t* pattern;
  const wchar_t* expected;
};

class RemoveAllTest : public ::testing::TestWithParam<RemoveAllCase> {};

TEST_P(RemoveAllTest, RemovesEveryMatchOfOneLeftToRightScan) {
  const RemoveAllCase& c = GetParam();
  EXPECT_EQ(RemoveAll(std::wstring_view(c.text), std::wstring_view(c.pattern)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveAllTest,
    ::testing::Values(
        // Text brought together by a removal is not searched again.
        RemoveAllCase{L"aabb", L"ab", L"ab"},
        // Matches never overlap: "aaa" holds one "aa" at 0, then a lone "a".
        RemoveAllCase{L"aaa", L"aa", L"a"}, RemoveAllCase{L"aaaa", L"aa", L""},
        RemoveAllCase{L"", L"x", L""}, RemoveAllCase{L"no match", L"xyz", L"no match"},
        RemoveAllCase{L"xyz", L"xyz", L""}, RemoveAllCase{L"axbxc", L"x", L"abc"},
        // Exact: case-sensitive and no line-break normalisation.
        RemoveAllCase{L"AbabAB", L"ab", L"AbAB"}, RemoveAllCase{L"a\r\nb\nc", L"\n", L"a\rbc"},
        RemoveAllCase{L"中文中", L"中", L"文"}));

TEST(RemoveAllBytesTest, WorksOnRawBytesIncludingNul) {
  const std::string text("a\0b\0c", 5);
  EXPECT_EQ(RemoveAll(std::string_view(text), std::string_view("\0", 1)), "abc");
}

}  // namespace
}  // namespace hostwick
