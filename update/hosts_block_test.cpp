#include "update/hosts_block.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/failure.h"
#include "update/constants.h"

namespace hostwick {
namespace {

using ::testing::HasSubstr;

const Text kStart(BlockStartMarker);
const Text kEnd(BlockEndMarker);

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
  EXPECT_EQ(CleanHostsList(list), L"x");
}

TEST(MergeHostsBlockTest, WorkedExampleKeepsOutsideTextAndTakesBreaksFromTheList) {
  const Text current = L"A" + kStart + L"\r\nold entries\r\n" + kEnd + L"\r\nB";
  const Text list = kStart + L"\nnew entries\n" + kEnd + L"\n";

  const MergeOutcome outcome = MergeHostsBlock(current, list);

  EXPECT_EQ(outcome.mode, WriteMode::kRewrite);
  EXPECT_EQ(outcome.text, L"A" + kStart + L"\nnew entries\n\n" + kEnd + L"\r\nB");
  EXPECT_EQ(outcome.block, L"\nnew entries\n\n");
}

TEST(MergeHostsBlockTest, OnlyTheFirstOfTwoBlocksIsReplaced) {
  const Text second = kStart + L"second" + kEnd;
  const Text current = L"x" + kStart + L"first" + kEnd + L"y" + second + L"first";
  const MergeOutcome outcome = MergeHostsBlock(current, L"new");
  EXPECT_EQ(outcome.text, L"x" + kStart + L"new" + kEnd + L"y" + second + L"first");
}

TEST(MergeHostsBlockTest, EndMarkerBeforeTheStartDoesNotCount) {
  const Text current = kEnd + L"\r\n" + kStart + L"old" + kEnd + L"z";
  EXPECT_EQ(MergeHostsBlock(current, L"new").text, kEnd + L"\r\n" + kStart + L"new" + kEnd + L"z");
}

TEST(MergeHostsBlockTest, EmptyOldBlockReceivesTheList) {
  const MergeOutcome outcome = MergeHostsBlock(L"a" + kStart + kEnd + L"b", L"1.1.1.1 x");
  EXPECT_EQ(outcome.mode, WriteMode::kRewrite);
  EXPECT_EQ(outcome.text, L"a" + kStart + L"1.1.1.1 x" + kEnd + L"b");
}

TEST(MergeHostsBlockTest, MarkersNeedNotStartALine) {
  const MergeOutcome outcome = MergeHostsBlock(L"127.0.0.1 a " + kStart + L"old" + kEnd + L" tail", L"n");
  EXPECT_EQ(outcome.text, L"127.0.0.1 a " + kStart + L"n" + kEnd + L" tail");
}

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
  EXPECT_EQ(outcome.text, L"\r\n" + c.list);
  EXPECT_EQ(outcome.block, c.list);
}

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

TEST(MergeHostsBlockTest, RewriteDropsEveryMarkerCopyFromTheList) {
  const Text list = kStart + L"a" + kStart + L"b" + kEnd + L"c" + kEnd;
  const MergeOutcome outcome = MergeHostsBlock(kStart + L"old" + kEnd, list);
  EXPECT_EQ(outcome.block, L"abc");
  EXPECT_EQ(outcome.text, kStart + L"abc" + kEnd);
}

struct MissingEndCase {
  const char* name;
  Text current;
};

class MergeMissingEndTest : public ::testing::TestWithParam<MissingEndCase> {};

TEST_P(MergeMissingEndTest, FailsAsInvalidArgumentNamingTheEndMarker) {
  try {
    MergeHostsBlock(GetParam().current, L"list");
    FAIL() << "expected a failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kInvalidArgument);
    EXPECT_THAT(failure.description(), HasSubstr(kEnd));
  }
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
  const std::string current = before + "# GitHub Host Start\r\nold\r\n# GitHub Host End" + after;

  const ByteMergeOutcome outcome = MergeHostsBlock(
      std::string_view(current), std::string_view("# GitHub Host Start\nnew\n# GitHub Host End\n"));

  EXPECT_EQ(outcome.mode, WriteMode::kRewrite);
  EXPECT_EQ(outcome.text, before + "# GitHub Host Start\nnew\n\n# GitHub Host End" + after);
}

TEST(MergeHostsBlockBytesTest, DecidesLikeTheTextMergeOnAsciiInput) {
  const Text current = L"a\r\n" + kStart + L"\r\nold\r\n" + kEnd + L"\r\nb";
  const Text list = kStart + L"\nnew\n" + kEnd;
  const MergeOutcome text = MergeHostsBlock(current, list);
  const ByteMergeOutcome bytes = MergeHostsBlock(std::string(current.begin(), current.end()),
                                                 std::string(list.begin(), list.end()));
  EXPECT_EQ(bytes.mode, text.mode);
  EXPECT_EQ(Text(bytes.text.begin(), bytes.text.end()), text.text);
  EXPECT_EQ(Text(bytes.block.begin(), bytes.block.end()), text.block);
}

struct PlanCase {
  const char* name;
  std::string current;
  std::string list;
};

class PlanHostsMergeTest : public ::testing::TestWithParam<PlanCase> {};

// The plan must decide exactly what the byte merge does, and its runs, written one after
// another, must be that merge's file.
TEST_P(PlanHostsMergeTest, RunsMakeTheMergedFile) {
  const PlanCase& c = GetParam();
  const ByteMergeOutcome expected = MergeHostsBlock(std::string_view(c.current), c.list);

  const ByteMergePlan plan = PlanHostsMerge(c.current, c.list);

  EXPECT_EQ(plan.mode, expected.mode);
  const std::string runs = std::string(plan.head) + plan.middle + std::string(plan.tail);
  if (expected.mode == WriteMode::kRewrite) {
    EXPECT_EQ(runs, expected.text);
    EXPECT_EQ(plan.middle, expected.block);
  } else {
    EXPECT_EQ(runs, c.current + expected.text);
  }
  // The kept runs are the file's own bytes, not copies of them.
  EXPECT_EQ(plan.head.data(), c.current.data());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanHostsMergeTest,
    ::testing::Values(
        PlanCase{"shrinks", "a# GitHub Host Startold entries# GitHub Host Endb", "n"},
        PlanCase{"grows", "a# GitHub Host Startx# GitHub Host End\r\nb",
                 "# GitHub Host Start\nnew entries\n# GitHub Host End\n"},
        PlanCase{"block_at_the_very_end", "# GitHub Host Start# GitHub Host End", "n"},
        PlanCase{"no_block", "127.0.0.1 localhost\r\n", "# GitHub Host Start\n"},
        PlanCase{"empty_file", "", "# GitHub Host Start\n"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(PlanHostsMergeTest, MissingEndMarkerThrows) {
  EXPECT_THROW(PlanHostsMerge("a# GitHub Host Start\r\nold", "new"), Failure);
}

struct ListMarkersCase {
  const char* name;
  Text list;
  const wchar_t* missing;  // nullptr: the list is accepted
};

class RequireListMarkersTest : public ::testing::TestWithParam<ListMarkersCase> {};

TEST_P(RequireListMarkersTest, AcceptsOnlyAListWithStartThenEnd) {
  const ListMarkersCase& c = GetParam();
  if (c.missing == nullptr) {
    EXPECT_NO_THROW(RequireListMarkers(c.list));
    return;
  }
  try {
    RequireListMarkers(c.list);
    FAIL() << "expected a failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kInvalidArgument);
    EXPECT_THAT(failure.description(), HasSubstr(c.missing));
  }
}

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
