#include "hosts/remove_block.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/failure.h"
#include "testing/failure_matchers.h"

namespace hostwick {
namespace {

using ::testing::HasSubstr;

const Bytes kStart = "# GitHub Host Start";
const Bytes kEnd = "# GitHub Host End";
const Bytes kBlock = kStart + "\r\n1.2.3.4 github.com\r\n" + kEnd;

Bytes Removed(BytesView hosts) {
  const BlockRemoval removal = PlanBlockRemoval(hosts);
  return Bytes(removal.before) + Bytes(removal.after);
}

struct RemovalCase {
  const char* name;
  Bytes hosts;
  Bytes expected;
};

void PrintTo(const RemovalCase& c, std::ostream* out) { *out << c.name; }

class RemoveBlockTest : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(RemoveBlockTest, TakesOutTheFirstBlockAndTheBreaksTheAppendAdded) {
  EXPECT_EQ(Removed(GetParam().hosts), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveBlockTest,
    ::testing::Values(
        // Between two lines: the lines stay apart, neither is joined to the other.
        RemovalCase{"middle", "a\r\n" + kBlock + "\r\nb\r\n", "a\r\nb\r\n"},
        // An empty line before the block, as an append to a file ending in a break leaves it.
        RemovalCase{"middle_after_empty_line", "a\r\n\r\n" + kBlock + "\r\n\r\nb\r\n",
                    "a\r\nb\r\n"},
        RemovalCase{"end_with_breaks", "a\r\n\r\n" + kBlock + "\r\n\r\n", "a\r\n"},
        RemovalCase{"end_with_one_break", "a\r\n\r\n" + kBlock + "\r\n", "a\r\n"},
        RemovalCase{"end_without_break", "a\r\n\r\n" + kBlock, "a\r\n"},
        // The append's CR LF ended a last line that had no break; it goes with the block.
        RemovalCase{"file_had_no_final_break", "a\r\n" + kBlock + "\r\n\r\n", "a"},
        RemovalCase{"lf_only", "a\n\n" + kStart + "\n1 x\n" + kEnd + "\n", "a\n"},
        RemovalCase{"lf_only_middle", "a\n" + kStart + "\n1 x\n" + kEnd + "\nb\n", "a\nb\n"},
        RemovalCase{"whole_file", "\r\n" + kBlock + "\r\n", ""},
        RemovalCase{"two_blocks_only_the_first_goes",
                    "a\r\n" + kBlock + "\r\n" + kStart + "\r\nsecond\r\n" + kEnd + "\r\n",
                    "a\r\n" + kStart + "\r\nsecond\r\n" + kEnd + "\r\n"},
        // Markers inside a line: only the marked range goes.
        RemovalCase{"markers_inside_a_line", "1 a " + kStart + " x " + kEnd + " tail\r\n",
                    "1 a  tail\r\n"},
        RemovalCase{"end_marker_before_the_start_stays",
                    kEnd + "\r\n\r\n" + kBlock + "\r\n", kEnd + "\r\n"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(RemoveBlockTest, FailsWithoutABlockOrWithoutAnEndMarkerAfterTheStart) {
  struct Case {
    Bytes hosts;
    bool has_block;  // what the menu goes by: a start marker anywhere
    const char* in_note;
  };
  const Case cases[] = {
      {"", false, "no \"# GitHub Host Start\" block"},
      {"127.0.0.1 localhost\r\n# github host start\r\n", false,
       "no \"# GitHub Host Start\" block"},
      {"a\r\n" + kStart + "\r\n1 x\r\n", true, "no \"# GitHub Host End\" after it"},
      {kEnd + "\r\n" + kStart + "\r\n", true, "no \"# GitHub Host End\" after it"},
  };
  // Without a block there is nothing to remove; with a start but no end it cannot be found.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hosts);
    EXPECT_EQ(HasHostsBlock(c.hosts), c.has_block);
    EXPECT_THAT([&] { PlanBlockRemoval(c.hosts); },
                testing::ThrowsFailure(c.has_block ? kBlockWithoutEnd : kNoBlock,
                                       HasSubstr(c.in_note)));
  }
}

}  // namespace
}  // namespace hostwick
