#include "platform/scoped_handle_win.h"

#include <gtest/gtest.h>

#include <vector>

namespace hostwick {
namespace {

// A kind whose empty value is not the value-initialised one, as the security package's handles
// (all ones when empty) are: 0 is a handle like any other here.
std::vector<int> closed;

struct MinusOneTraits {
  using Handle = int;
  static int Invalid() { return -1; }
  static bool IsValid(int handle) { return handle != -1; }
  static void Close(int handle) { closed.push_back(handle); }
};
using ScopedMinusOne = ScopedGeneric<MinusOneTraits>;

TEST(ScopedGenericTest, AnOwnerEmptiesToItsKindsOwnEmptyValue) {
  closed.clear();
  {
    ScopedMinusOne none;
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.Get(), -1);

    ScopedMinusOne taken(0);
    EXPECT_TRUE(taken.IsValid());
    EXPECT_EQ(taken.Take(), 0);
    EXPECT_EQ(taken.Get(), -1);  // given away: nothing left to close

    ScopedMinusOne received;
    *received.Receive() = 0;
    ScopedMinusOne moved(std::move(received));
    EXPECT_EQ(received.Get(), -1);
    received.Reset(7);
    moved.Reset();
    EXPECT_EQ(moved.Get(), -1);
  }
  // Each handle closed once, the one moved from its new owner; no empty value ever closed.
  EXPECT_EQ(closed, (std::vector<int>{0, 7}));
}

}  // namespace
}  // namespace hostwick
