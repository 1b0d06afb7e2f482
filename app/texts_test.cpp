#include "app/texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace hostwick {
namespace {

// The texts are written as themselves in UTF-8; a compiler that took the source for another
// charset, or wrote wide literals in another form, would still build them. Their code units
// are spelled out here as numbers, which no source charset can change: the window's and the
// buttons' captions (which the end-to-end driver finds the window by), the menu's items, and
// texts with full-width and curly punctuation.
TEST(TextsTest, LiteralsAreTheirUtf16CodeUnits) {
  struct Case {
    const char* name;
    std::wstring_view text;
    std::vector<std::uint32_t> units;
  };
  const Case cases[] = {
      {"kCommand1Caption", kCommand1Caption, {0x2460, 0x4E00, 0x952E, 0x66F4, 0x65B0}},
      {"kCommand2Caption", kCommand2Caption,
       {0x2461, 0x5F00, 0x59CB, 'G', 'i', 't', 'H', 'u', 'b', 0x641C, 0x7D22}},
      {"kForm1Caption", kForm1Caption,
       {'H', 'o', 's', 't', 'w', 'i', 'c', 'k', ' ', ' ', 'b', 'y', ' ', 'T', 'a', 'r', 'r', 'o',
        'w', 'i', 'n', 0x4E13, 0x7248, ' ', 'P', 'e', 'l', 'k', 'o', ' '}},
      {"kCheckMenuText", kCheckMenuText,
       {0x68C0, 0x67E5, ' ', 'G', 'i', 't', 'H', 'u', 'b', ' ', 0x8FDE, 0x63A5}},
      {"kDailyUpdateMenuLabel", kDailyUpdateMenuLabel,
       {0x6BCF, 0x5929, 0x81EA, 0x52A8, 0x66F4, 0x65B0}},
      {"kNumberBefore", kNumberBefore, {0xFF08, 0x9519, 0x8BEF, ' '}},
      {"kProvingAfter", kProvingAfter, {' ', 0x4E2A, 0x5730, 0x5740, 0x2026}},
      {"kCheckWouldSwitch", kCheckWouldSwitch,
       {0x70B9, 0x201C, 0x4E00, 0x952E, 0x66F4, 0x65B0, 0x201D, 0x53EF, 0x6362, 0x5230, 0x66F4,
        0x5FEB, 0x7684, 0x5730, 0x5740}},
      {"kFileRefusedNextStep (first clause)",
       std::wstring_view(kFileRefusedNextStep).substr(0, 12),
       {0x8BF7, 0x6E05, 0x9664, 0x8BE5, 0x6587, 0x4EF6, 0x7684, 0x201C, 0x53EA, 0x8BFB, 0x201D,
        0x5C5E}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> units;
    for (const wchar_t unit : c.text) units.push_back(static_cast<std::uint32_t>(unit));
    EXPECT_EQ(units, c.units) << c.name;
  }
}

}  // namespace
}  // namespace hostwick
