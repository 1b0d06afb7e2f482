/*
 * Checks how the merge splits a hosts file into head, middle and tail. A table of cases covers
 * rewrites and appends, comparing both the text of the runs and where the kept ones point; a
 * separate test covers the block without an end marker, which yields no plan to compare.
 */
#include "hosts/hosts_block.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/failure.h"
#include "testing/failure_matchers.h"

namespace hostwick {
namespace {

using ::testing::HasSubstr;
using testing::ThrowsFailure;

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
  // Held by reference because the plan's views and the pointer checks below both rely on this very
  // `current` string.
  const PlanCase& c = GetParam();
  const ByteMergePlan plan = PlanHostsMerge(c.current, c.list);
  EXPECT_EQ(plan.mode, c.mode);
  EXPECT_EQ(plan.head, c.head);
  EXPECT_EQ(plan.middle, c.middle);
  EXPECT_EQ(plan.tail, c.tail);
  // The kept runs are the file's own bytes, not copies of them.
  EXPECT_EQ(plan.head.data(), c.current.data());
  // An append leaves the tail a default view that points nowhere, so only a rewrite's tail can be
  // held to the end of `current`.
  if (!plan.tail.empty()) {
    EXPECT_EQ(plan.tail.data() + plan.tail.size(), c.current.data() + c.current.size());
  }
}

// In "grows" the list's own markers are removed but their line breaks stay, hence the leading LF
// and the two at the end of "\nnew entries\n\n". The append cases keep the list's marker and put
// CR LF before it, even for an empty file.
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
              ThrowsFailure(kBlockWithoutEnd, HasSubstr("end marker")));
}

}  // namespace
}  // namespace hostwick
