/*
 * Pins down how hosts text is split and read: lines and their breaks, the address and names of a
 * line under both readings, and the place and text of the marked block. Most tests walk a table of
 * cases and attach the case to any failure message, so a new rule is usually covered by adding a
 * row.
 */
#include "hosts/hosts_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace hostwick {
namespace {

using ::testing::ElementsAre;

TEST(ReadAddressLine, FindsTheAddressAndTheNames) {
  // In the second case two spaces and a tab come before the address, so it begins at 3 and, being
  // 12 characters long, ends at 15. The names come back in lower case, and the comment is dropped
  // even when it is glued to a name, as in the third case.
  const struct {
    const wchar_t* line;
    std::size_t address_begin;
    std::size_t address_end;
    std::vector<Text> names;
  } cases[] = {
      {L"140.82.112.3 github.com", 0, 12, {L"github.com"}},
      {L"  \t140.82.112.3\t\tGitHub.com  api.github.com   # a comment", 3, 15,
       {L"github.com", L"api.github.com"}},
      {L"2606:50c0:8000::154 raw.githubusercontent.com#cut", 0, 19, {L"raw.githubusercontent.com"}},
  };
  for (const auto& test : cases) {
    const std::optional<AddressLine> parts = ReadAddressLine(test.line);
    ASSERT_TRUE(parts.has_value()) << test.line;
    EXPECT_EQ(parts->address_begin, test.address_begin) << test.line;
    EXPECT_EQ(parts->address_end, test.address_end) << test.line;
    EXPECT_EQ(parts->names, test.names) << test.line;
  }
  for (const wchar_t* line : {L"", L"  \t", L"# 1.2.3.4 github.com", L"1.2.3.4", L"1.2.3.4   # github.com",
                              L"1.2.3.4#github.com", L"github.com 1.2.3.4", L"1.2.3.04 github.com",
                              L"\u0661.2.3.4 github.com"}) {
    EXPECT_EQ(ReadAddressLine(line), std::nullopt) << line;
  }
}

TEST(ForEachLine, GivesEveryLineWithItsBreak) {
  std::vector<Text> parts;
  // The CR in "c\rd" has no LF after it, so it stays in the line, and the last line comes with an
  // empty break.
  ForEachLine(L"a\r\nb\n\nc\rd", [&](TextView line, TextView line_break) {
    parts.emplace_back(line);
    parts.emplace_back(line_break);
  });
  EXPECT_THAT(parts, ElementsAre(L"a", L"\r\n", L"b", L"\n", L"", L"\n", L"c\rd", L""));
}

// The two readings differ only on a '#' that does not begin a comment after the names, and on
// what is not printable ASCII; the list's grammar reads strictly, so that a line it keeps is
// read the same way by Windows.
TEST(ReadAddressLine, ReadStrictlyTakesACommentOnlyAfterTheNames) {
  // Text after the '#' may hold any character even when read strictly, since only what stands
  // before it is checked. A no-break space is not a blank, so it stays part of the name as Windows
  // reads it and makes the strict reading refuse the line.
  const struct {
    const wchar_t* line;
    std::vector<Text> as_windows;  // the names; none: no address line
    std::vector<Text> strict;
  } cases[] = {
      {L"1.2.3.4 github.com # pinned", {L"github.com"}, {L"github.com"}},
      {L"1.2.3.4 github.com\t#pinned", {L"github.com"}, {L"github.com"}},
      {L"1.2.3.4 github.com # \u4e2d\u6587", {L"github.com"}, {L"github.com"}},
      {L"1.2.3.4 github.com#cut", {L"github.com"}, {}},
      {L"1.2.3.4 github.com api#github.com", {L"github.com", L"api"}, {}},
      {L"1.2.3.4 # github.com", {}, {}},
      {L"1.2.3.4#x github.com", {}, {}},
      {L"1.2.3.4 gith\u00fcb.com", {L"gith\u00fcb.com"}, {}},
      {L"1.2.3.4 GitHub.com\u00a0", {L"github.com\u00a0"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(Text(c.line)));
    for (const auto& [reading, names] :
         {std::pair{AddressLineReading::kAsWindows, c.as_windows},
          std::pair{AddressLineReading::kStrict, c.strict}}) {
      const std::optional<AddressLine> parts = ReadAddressLine(c.line, reading);
      // A refused line is compared as an empty list of names; the two cannot be confused, because
      // ReadAddressLine returns no parts without at least one name.
      EXPECT_EQ(parts ? parts->names : std::vector<Text>{}, names)
          << (reading == AddressLineReading::kStrict ? "strict" : "as Windows");
    }
  }
}

TEST(FindHostsBlock, FindsTheFirstStartAndTheFirstEndAfterIt) {
  // In "a_block" the start marker follows 3 characters and is 19 long, so the inside begins at 22;
  // the 5 characters of "\r\nx\r\n" put the end marker at 27. In the last case the markers touch,
  // so `inside` equals `end` and the block is whole but empty.
  const struct {
    const char* name;
    std::string text;
    std::size_t start, inside, end;
  } cases[] = {
      {"no_block", "1.2.3.4 github.com\r\n", HostsBlockAt::npos, HostsBlockAt::npos,
       HostsBlockAt::npos},
      {"a_block", "a\r\n# GitHub Host Start\r\nx\r\n# GitHub Host End\r\n", 3, 22, 27},
      {"no_end", "# GitHub Host Start\r\n", 0, 19, HostsBlockAt::npos},
      {"an_end_before_the_start_does_not_count", "# GitHub Host End\n# GitHub Host Start\n",
       18, 37, HostsBlockAt::npos},
      {"the_first_of_two_blocks",
       "# GitHub Host Start# GitHub Host End# GitHub Host Start# GitHub Host End", 0, 19, 19},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HostsBlockAt bytes = FindHostsBlock(std::string_view(c.text));
    EXPECT_EQ(bytes.start, c.start);
    EXPECT_EQ(bytes.inside, c.inside);
    EXPECT_EQ(bytes.end, c.end);
    // The text of the same characters has its block in the same place.
    const Text wide(c.text.begin(), c.text.end());
    const HostsBlockAt text = FindHostsBlock(TextView(wide));
    EXPECT_EQ(text.start, c.start);
    EXPECT_EQ(text.end, c.end);
  }
}

TEST(CurrentBlockText, IsWhatLiesBetweenTheMarkers) {
  // The breaks next to the markers belong to the block. The three bytes after the name are
  // replaced one by one, hence three question marks.
  EXPECT_EQ(CurrentBlockText("a\r\n# GitHub Host Start\r\n1.2.3.4 github.com \xe4\xb8\xad\r\n# GitHub Host End\r\nb"),
            L"\r\n1.2.3.4 github.com ???\r\n");
  EXPECT_EQ(CurrentBlockText("1.2.3.4 github.com\r\n"), L"");
  EXPECT_EQ(CurrentBlockText("# GitHub Host Start\r\n1.2.3.4 github.com\r\n"), L"");
  // The only end marker stands before the start, so the block has no end and gives no text.
  EXPECT_EQ(CurrentBlockText("# GitHub Host End\r\n# GitHub Host Start\r\n"), L"");
}

}  // namespace
}  // namespace hostwick
