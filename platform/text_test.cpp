/*
 * Compares DecimalText with fixed literals and with std::to_wstring, and runs the ASCII lowering
 * helpers over a table of strings and two single chars. The tests share no state, so they can run
 * in any order.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace hostwick {
namespace {

TEST(DecimalTextTest, WritesEachIntegerTypesEdgesAsToWstringDoes) {
  EXPECT_EQ(DecimalText(0), L"0");
  EXPECT_EQ(DecimalText(7u), L"7");
  EXPECT_EQ(DecimalText(-1), L"-1");
  EXPECT_EQ(DecimalText(12029L), L"12029");
  EXPECT_EQ(DecimalText(std::numeric_limits<std::int64_t>::min()), L"-9223372036854775808");
  EXPECT_EQ(DecimalText(std::numeric_limits<std::uint64_t>::max()), L"18446744073709551615");
  EXPECT_EQ(DecimalText(std::numeric_limits<std::int32_t>::min()), L"-2147483648");
  EXPECT_EQ(DecimalText(std::uint16_t{65535}), L"65535");
  // As an unsigned byte -128 is 128, and 0 - 128 cast back to that byte is 128 again, so the
  // digits come out right although int8_t has no +128.
  EXPECT_EQ(DecimalText(std::int8_t{-128}), L"-128");
  // Around every power of ten, where a digit is gained or lost.
  for (std::int64_t power = 1; power <= 1'000'000'000'000'000'000; power *= 10) {
    for (const std::int64_t value : {power - 1, power, power + 1, -power, 1 - power}) {
      EXPECT_EQ(DecimalText(value), std::to_wstring(value)) << value;
      if (value >= 0) {
        EXPECT_EQ(DecimalText(static_cast<std::uint64_t>(value)), std::to_wstring(value)) << value;
      }
    }
    // At 10^18 this leaves before the loop's power *= 10, which would overflow a signed 64-bit
    // integer; 10^17 still passes, being below the limit of 922337203685477580.
    if (power > std::numeric_limits<std::int64_t>::max() / 10) break;
  }
}

TEST(LowerAsciiTest, LowersOnlyAsciiCapitals) {
  const struct {
    const char* name;
    Text text;
    Text expected;
  } cases[] = {
      {"capitals", L"GitHub.COM", L"github.com"},
      {"around_the_capitals", L"@[`{", L"@[`{"},
      {"first_and_last", L"AZ", L"az"},
      {"other_scripts_keep_their_case", L"\u00C9\u0391\uFF21", L"\u00C9\u0391\uFF21"},
      {"empty", L"", L""},
  };
  for (const auto& c : cases) {
    // Names the failing row in the output, since the loop runs all rows inside one test.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LowerAscii(c.text), c.expected);
  }
  // A byte of a code page above 0x7F is negative as a char; it must stay as it is.
  EXPECT_EQ(LowerAsciiLetter(static_cast<char>(0xC1)), static_cast<char>(0xC1));
  EXPECT_EQ(LowerAsciiLetter('Q'), 'q');
}

}  // namespace
}  // namespace hostwick
