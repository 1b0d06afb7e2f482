/*
 * Checks how a downloaded list becomes part of a hosts file, working on strings alone. Cleaning
 * and the marker check look only at the list; merging takes the current file as well and either
 * rewrites its first marked block or, without a start marker, appends the list. The wide-text
 * merge, the byte merge and the byte plan are held to the same block rules, so their expectations
 * must change together.
 */
#include "update/hosts_block.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/failure.h"
#include "testing/failure_matchers.h"
#include "update/constants.h"

namespace hostwick {
namespace {

using ::testing::HasSubstr;
using testing::ThrowsFailure;

const Text kStart(BlockStartMarker);
const Text kEnd(BlockEndMarker);

// Only the address and the prompt go. The space between them and the line break stay, so the
// middle line ends up as a single space and the list keeps its three lines.
TEST(CleanHostsListTest, RemovesAddressThenPromptAndKeepsTheirLines) {
  const Text list = L"# a\r\n" + Text(StarPrompt) + L" " + Text(ProjectPageUrl) + L"\r\n1.2.3.4 github.com\r\n";
  EXPECT_EQ(CleanHostsList(list), L"# a\r\n \r\n1.2.3.4 github.com\r\n");
}

TEST(CleanHostsListTest, ListWithoutAddressOrPromptIsUnchanged) {
  const Text list = kStart + L"\n140.82.114.4 github.com\n" + kEnd + L"\n";
  EXPECT_EQ(CleanHostsList(list), list);
}

TEST(CleanHostsListTest, RemovesTheAddressFirstSoAPromptItSplitsIsRemovedToo) {
  // "# Please" + address + " Star:" only forms the prompt once the address is gone.
  const Text list = L"# Please" + Text(ProjectPageUrl) + L" Star:x";
  // Removing in the other order would find no prompt to match and leave "# Please Star:x".
  EXPECT_EQ(CleanHostsList(list), L"x");
}

TEST(MergeHostsBlockTest, WorkedExampleKeepsOutsideTextAndTakesBreaksFromTheList) {
  const Text current = L"A" + kStart + L"\r\nold entries\r\n" + kEnd + L"\r\nB";
  // Once both markers are dropped, the break before the end marker and the one after it meet:
  // "\nnew entries\n" plus "\n" gives the block "\nnew entries\n\n". The "\r\n" behind the file's
  // own end marker lies outside the block and stays.
  const Text list = kStart + L"\nnew entries\n" + kEnd + L"\n";

  const MergeOutcome outcome = MergeHostsBlock(current, list);

  EXPECT_EQ(outcome.mode, WriteMode::kRewrite);
  EXPECT_EQ(outcome.text, L"A" + kStart + L"\nnew entries\n\n" + kEnd + L"\r\nB");
  EXPECT_EQ(outcome.block, L"\nnew entries\n\n");
}

// `name` becomes part of the test's name, so it must be unique in its table and hold only letters,
// digits and underscores.
struct RewriteCase {
  const char* name;
  Text current;
  Text list;
  Text text;   // the new file
  Text block;  // what lands between the markers
};

class MergeRewriteTest : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(MergeRewriteTest, ReplacesTheFirstBlockAndKeepsEverythingElse) {
  const RewriteCase& c = GetParam();
  const MergeOutcome outcome = MergeHostsBlock(c.current, c.list);
  EXPECT_EQ(outcome.mode, WriteMode::kRewrite);
  EXPECT_EQ(outcome.text, c.text);
  EXPECT_EQ(outcome.block, c.block);
}

// In the first row "first" occurs again behind the last marker, so replacing the old entries
// wherever they occur, rather than cutting at the markers, would change the tail too. The second
// row needs the end marker to be searched from behind the start. The last list has two copies of
// each marker and leaves "a", "b" and "c".
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeRewriteTest,
    ::testing::Values(
        RewriteCase{"only_the_first_of_two_blocks",
                    L"x" + kStart + L"first" + kEnd + L"y" + kStart + L"second" + kEnd + L"first",
                    L"new",
                    L"x" + kStart + L"new" + kEnd + L"y" + kStart + L"second" + kEnd + L"first",
                    L"new"},
        RewriteCase{"end_marker_before_the_start_does_not_count",
                    kEnd + L"\r\n" + kStart + L"old" + kEnd + L"z", L"new",
                    kEnd + L"\r\n" + kStart + L"new" + kEnd + L"z", L"new"},
        RewriteCase{"empty_old_block", L"a" + kStart + kEnd + L"b", L"1.1.1.1 x",
                    L"a" + kStart + L"1.1.1.1 x" + kEnd + L"b", L"1.1.1.1 x"},
        RewriteCase{"markers_need_not_start_a_line",
                    L"127.0.0.1 a " + kStart + L"old" + kEnd + L" tail", L"n",
                    L"127.0.0.1 a " + kStart + L"n" + kEnd + L" tail", L"n"},
        RewriteCase{"every_marker_copy_dropped_from_the_list", kStart + L"old" + kEnd,
                    kStart + L"a" + kStart + L"b" + kEnd + L"c" + kEnd, kStart + L"abc" + kEnd,
                    L"abc"}),
    [](const auto& p) { return std::string(p.param.name); });

struct AppendCase {
  const char* name;
  Text current;
  Text list;
};

class MergeAppendTest : public ::testing::TestWithParam<AppendCase> {};

TEST_P(MergeAppendTest, TextWithoutStartMarkerAppendsCrLfAndTheListAsItIs) {
  const AppendCase& c = GetParam();
  const MergeOutcome outcome = MergeHostsBlock(c.current, c.list);
  EXPECT_EQ(outcome.mode, WriteMode::kAppend);
  // In append mode the text is only what is added at the file's end, not the whole new file; for
  // an empty list it is just "\r\n". That break does not count as part of the block.
  EXPECT_EQ(outcome.text, L"\r\n" + c.list);
  EXPECT_EQ(outcome.block, c.list);
}

// What selects appending is the lack of the exact start marker: letter case matters, and an end
// marker alone makes no block. Unlike in a rewrite, doubled markers in the list are written as
// they are.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeAppendTest,
    ::testing::Values(
        AppendCase{"empty_current", L"", kStart + L"\nx\n" + kEnd},
        AppendCase{"other_letter_case", L"# github host start\r\n1 a\r\n" + kEnd, L"list"},
        AppendCase{"end_marker_only", L"# x\r\n" + kEnd + L"\r\n", L"list"},
        AppendCase{"list_with_marker_copies", L"127.0.0.1 localhost\r\n",
                   kStart + kStart + L"\n1 a\n" + kEnd + kEnd},
        AppendCase{"empty_list", L"127.0.0.1 localhost", L""}),
    [](const auto& p) { return std::string(p.param.name); });

struct MissingEndCase {
  const char* name;
  Text current;
};

class MergeMissingEndTest : public ::testing::TestWithParam<MissingEndCase> {};

// Without an end marker nothing tells where the block stops, so the merge throws rather than cut
// to the end of the file or append a second block.
TEST_P(MergeMissingEndTest, FailsAsBlockWithoutEndNamingTheEndMarker) {
  EXPECT_THAT([] { MergeHostsBlock(GetParam().current, L"list"); },
              ThrowsFailure(kBlockWithoutEnd, HasSubstr(kEnd)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeMissingEndTest,
    ::testing::Values(MissingEndCase{"start_only", L"a\r\n" + kStart + L"\r\n1 b\r\n"},
                      MissingEndCase{"end_only_before_start", kEnd + L"\r\n" + kStart},
                      // The start marker is the last thing in the file.
                      MissingEndCase{"start_at_very_end", L"x" + kStart}),
    [](const auto& p) { return std::string(p.param.name); });

// The file's own bytes, in whatever encoding, around a block.
TEST(MergeHostsBlockBytesTest, BytesOutsideTheBlockSurviveExactly) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string gbk_comment = "# \xD6\xD0\xCE\xC4 \xB2\xE2\xCA\xD4\r\n";  // GBK "中文 测试"
  const std::string utf8_comment = "# \xE4\xB8\xAD\xE6\x96\x87\n";
  const std::string invalid = "# \xFF\xFE\x80\x81 \xC3(\r\n";
  const std::string before = bom + gbk_comment + utf8_comment + invalid;
  const std::string after = "\r\n" + invalid + gbk_comment + "# last line, no break \xA1";
  // The markers are ASCII, so they can be found in the raw bytes without knowing the encoding of
  // the text around them.
  const std::string current = before + "# GitHub Host Start\r\nold\r\n# GitHub Host End" + after;

  const ByteMergeOutcome outcome = MergeHostsBlock(
      std::string_view(current), std::string_view("# GitHub Host Start\nnew\n# GitHub Host End\n"));

  EXPECT_EQ(outcome.mode, WriteMode::kRewrite);
  EXPECT_EQ(outcome.text, before + "# GitHub Host Start\nnew\n\n# GitHub Host End" + after);
}

// This list has no break after its end marker, so the block ends in one "\n", where the list in
// the test above gave two.
TEST(MergeHostsBlockBytesTest, TakesTheListsBreaksLikeTheTextMerge) {
  const ByteMergeOutcome outcome =
      MergeHostsBlock(std::string_view("a\r\n# GitHub Host Start\r\nold\r\n# GitHub Host End\r\nb"),
                      std::string_view("# GitHub Host Start\nnew\n# GitHub Host End"));
  EXPECT_EQ(outcome.mode, WriteMode::kRewrite);
  EXPECT_EQ(outcome.text, "a\r\n# GitHub Host Start\nnew\n# GitHub Host End\r\nb");
  EXPECT_EQ(outcome.block, "\nnew\n");
}

// The three runs, written one after another, are the new file: `head` ends with the start marker,
// `middle` is the new block and `tail` begins with the end marker. For an append, `head` is the
// whole file and `tail` is empty.
struct PlanCase {
  const char* name;
  std::string current;
  std::string list;
  WriteMode mode;
  std::string head;
  std::string middle;
  std::string tail;
};

class PlanHostsMergeTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanHostsMergeTest, SplitsTheNewFileIntoTheKeptBytesAndTheBlock) {
  // A reference, not a copy: the pointer checks below compare the plan's runs with the buffer of
  // the very string passed in.
  const PlanCase& c = GetParam();
  const ByteMergePlan plan = PlanHostsMerge(c.current, c.list);
  EXPECT_EQ(plan.mode, c.mode);
  EXPECT_EQ(plan.head, c.head);
  EXPECT_EQ(plan.middle, c.middle);
  EXPECT_EQ(plan.tail, c.tail);
  // The kept runs are the file's own bytes, not copies of them.
  EXPECT_EQ(plan.head.data(), c.current.data());
  // An append leaves the tail empty, and where an empty run points does not matter.
  if (!plan.tail.empty()) {
    EXPECT_EQ(plan.tail.data() + plan.tail.size(), c.current.data() + c.current.size());
  }
}

// The first row replaces 11 bytes by 1 and the second 1 byte by 14, so the tail's place in the
// file moves both ways while its bytes stay the same.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlanHostsMergeTest,
    ::testing::Values(
        PlanCase{"shrinks", "a# GitHub Host Startold entries# GitHub Host Endb", "n",
                 WriteMode::kRewrite, "a# GitHub Host Start", "n", "# GitHub Host Endb"},
        PlanCase{"grows", "a# GitHub Host Startx# GitHub Host End\r\nb",
                 "# GitHub Host Start\nnew entries\n# GitHub Host End\n", WriteMode::kRewrite,
                 "a# GitHub Host Start", "\nnew entries\n\n", "# GitHub Host End\r\nb"},
        PlanCase{"block_at_the_very_end", "# GitHub Host Start# GitHub Host End", "n",
                 WriteMode::kRewrite, "# GitHub Host Start", "n", "# GitHub Host End"},
        PlanCase{"no_block", "127.0.0.1 localhost\r\n", "# GitHub Host Start\n",
                 WriteMode::kAppend, "127.0.0.1 localhost\r\n", "\r\n# GitHub Host Start\n", ""},
        PlanCase{"empty_file", "", "# GitHub Host Start\n", WriteMode::kAppend, "",
                 "\r\n# GitHub Host Start\n", ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(PlanHostsMergeTest, MissingEndMarkerThrows) {
  EXPECT_THAT([] { PlanHostsMerge("a# GitHub Host Start\r\nold", "new"); },
              ThrowsFailure(kBlockWithoutEnd, HasSubstr(kEnd)));
}

struct ListMarkersCase {
  const char* name;
  Text list;
  const wchar_t* missing;  // nullptr: the list is accepted
};

class RequireListMarkersTest : public ::testing::TestWithParam<ListMarkersCase> {};

TEST_P(RequireListMarkersTest, AcceptsOnlyAListWithStartThenEnd) {
  const ListMarkersCase& c = GetParam();
  // A null `missing` must return here, since HasSubstr below builds a string from it.
  if (c.missing == nullptr) {
    EXPECT_NO_THROW(RequireListMarkers(c.list));
    return;
  }
  EXPECT_THAT([&] { RequireListMarkers(c.list); },
              ThrowsFailure(kInvalidArgument, HasSubstr(c.missing)));
}

// A list with neither marker is reported as lacking the start. With the end before the start it is
// the end that counts as missing, because only one behind the start closes the block. An empty
// block passes: the check is about markers, not entries.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequireListMarkersTest,
    ::testing::Values(
        ListMarkersCase{"whole", kStart + L"\n1 a\n" + kEnd + L"\n", nullptr},
        ListMarkersCase{"empty_block", kStart + kEnd, nullptr},
        ListMarkersCase{"no_markers", L"<html>Bad gateway</html>", BlockStartMarker.data()},
        ListMarkersCase{"empty", L"", BlockStartMarker.data()},
        ListMarkersCase{"start_only", kStart + L"\n1 a\n", BlockEndMarker.data()},
        ListMarkersCase{"end_before_start", kEnd + L"\n" + kStart, BlockEndMarker.data()},
        ListMarkersCase{"other_case", L"# github host start\n# github host end",
                        BlockStartMarker.data()}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace hostwick
