/*
 * Checks the whole-text merge on wide text and on raw bytes. One parameterized suite stands for
 * each way a merge can end: a rewritten block, an appended list, or a failure for a block that
 * never closes. The wide cases are built from the two markers and fixed strings, and each one
 * names itself in the test output.
 */
#include "fuzz/merged_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hosts/constants.h"
#include "platform/failure.h"
#include "testing/failure_matchers.h"

namespace hostwick {
namespace {

using ::testing::HasSubstr;
using testing::ThrowsFailure;

// Held as Text so that the cases can be joined with `+`.
const Text kStart(BlockStartMarker);
const Text kEnd(BlockEndMarker);

TEST(MergeHostsBlockTest, WorkedExampleKeepsOutsideTextAndTakesBreaksFromTheList) {
  const Text current = L"A" + kStart + L"\r\nold entries\r\n" + kEnd + L"\r\nB";
  const Text list = kStart + L"\nnew entries\n" + kEnd + L"\n";

  const MergeOutcome outcome = MergeHostsBlock(current, list);

  EXPECT_EQ(outcome.mode, WriteMode::kRewrite);
  // Without its markers the list is "\nnew entries\n" plus the "\n" that followed its end marker,
  // so two LFs come before the closing marker. The CR LF after that marker belongs to the current
  // text and stays.
  EXPECT_EQ(outcome.text, L"A" + kStart + L"\nnew entries\n\n" + kEnd + L"\r\nB");
  EXPECT_EQ(outcome.block, L"\nnew entries\n\n");
}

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

// In the first case the word "first" also ends the file, so a merge that replaced by content and
// not by position would fail. The last argument names each case; gtest takes only letters, digits
// and underscores there, and no name twice in a suite.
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
  // On an append the text is only the addition, so the current text must not appear in it.
  EXPECT_EQ(outcome.text, L"\r\n" + c.list);
  EXPECT_EQ(outcome.block, c.list);
}

// Markers compare with letter case, so a lower-case start marker opens no block, and an end marker
// alone is no error. An empty list still gives the CR LF.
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

// GetParam is static, so the lambda can call it without a capture.
TEST_P(MergeMissingEndTest, FailsAsBlockWithoutEndNamingTheEndMarker) {
  EXPECT_THAT([] { MergeHostsBlock(GetParam().current, L"list"); },
              ThrowsFailure(kBlockWithoutEnd, HasSubstr("end marker")));
}

// In the second case an end marker exists, but it stands before the start and must not close the
// block.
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
  // No single encoding fits all of these bytes, so a merge that decoded and encoded them again
  // would change some. The text after the block even ends in 0xA1, a GBK lead byte with no second
  // byte.
  const std::string before = bom + gbk_comment + utf8_comment + invalid;
  const std::string after = "\r\n" + invalid + gbk_comment + "# last line, no break \xA1";
  const std::string current = before + "# GitHub Host Start\r\nold\r\n# GitHub Host End" + after;

  const ByteMergeOutcome outcome = MergeHostsBlock(
      std::string_view(current), std::string_view("# GitHub Host Start\nnew\n# GitHub Host End\n"));

  EXPECT_EQ(outcome.mode, WriteMode::kRewrite);
  EXPECT_EQ(outcome.text, before + "# GitHub Host Start\nnew\n\n# GitHub Host End" + after);
}

TEST(MergeHostsBlockBytesTest, TakesTheListsBreaksLikeTheTextMerge) {
  const ByteMergeOutcome outcome =
      MergeHostsBlock(std::string_view("a\r\n# GitHub Host Start\r\nold\r\n# GitHub Host End\r\nb"),
                      std::string_view("# GitHub Host Start\nnew\n# GitHub Host End"));
  EXPECT_EQ(outcome.mode, WriteMode::kRewrite);
  // This list has no break after its end marker, so one LF comes before the closing marker, where
  // the test above gets two. The old CR LFs inside the block go; those outside stay.
  EXPECT_EQ(outcome.text, "a\r\n# GitHub Host Start\nnew\n# GitHub Host End\r\nb");
  EXPECT_EQ(outcome.block, "\nnew\n");
}

}  // namespace
}  // namespace hostwick
