/*
 * Checks the mapping from a random fraction to a number from 1 to 9999, the address built with
 * such a number, and a clock-seeded source of fractions. The mapping is tried on chosen values and
 * on a long run of floats just below 1, where rounding could push it out of range.
 */
#include "download/cache_buster.h"

#include <cmath>
#include <set>

#include <gtest/gtest.h>

namespace hostwick {
namespace {

struct NumberCase {
  float r;
  int expected;
};

class CacheBustingNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(CacheBustingNumberTest, IsFloorOfRTimes9999PlusOne) {
  EXPECT_EQ(CacheBustingNumber(GetParam().r), GetParam().expected);
}

// 0.0001 * 9999 + 1 = 1.9999 gives 1, while 0.00011 * 9999 + 1 = 2.09989 gives 2, so the pair
// straddles the step between them.
INSTANTIATE_TEST_SUITE_P(
    Bounds, CacheBustingNumberTest,
    ::testing::Values(NumberCase{0.0f, 1},
                      // Smallest positive value: still 1.
                      NumberCase{1e-45f, 1},
                      // The largest float below 1: in single precision r * 9999 rounds to 9999.
                      NumberCase{std::nextafter(1.0f, 0.0f), 9999}, NumberCase{0.5f, 5000},
                      NumberCase{0.0001f, 1}, NumberCase{0.00011f, 2}, NumberCase{0.99995f, 9999},
                      NumberCase{0.99989f, 9998}));

TEST(CacheBustingNumberTest, EveryFloatNearOneStaysWithinRange) {
  float r = std::nextafter(1.0f, 0.0f);
  // Visits neighbouring floats one by one; they lie 2^-24 apart here, so 100000 steps reach down
  // to about 0.994.
  for (int i = 0; i < 100000; ++i, r = std::nextafter(r, 0.0f)) {
    const int n = CacheBustingNumber(r);
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 9999) << "r = " << r;
  }
}

TEST(RequestAddressTest, AppendsTheQueryEvenAfterAnExistingOne) {
  EXPECT_EQ(RequestAddress(L"https://h/p", 42), L"https://h/p?rNum=42");
  EXPECT_EQ(RequestAddress(L"https://h/p?a=1", 9999), L"https://h/p?a=1?rNum=9999");
  EXPECT_EQ(RequestAddress(L"https://h/p", 1), L"https://h/p?rNum=1");
}

TEST(ClockSeededRandomTest, DrawsVaryWithinTheUnitInterval) {
  auto random = MakeClockSeededRandom();
  std::set<float> seen;
  for (int i = 0; i < 1000; ++i) {
    const float r = random->NextSingle();
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
    seen.insert(r);
  }
  // Leaves room for some repeated values among the 1000 draws.
  EXPECT_GT(seen.size(), 900u);
}

TEST(ClockSeededRandomTest, GeneratorsMadeAtDifferentTimesStartDifferently) {
  std::set<float> firsts;
  for (int i = 0; i < 20; ++i) firsts.insert(MakeClockSeededRandom()->NextSingle());
  // Only asks that the 20 first draws are not all alike.
  EXPECT_GT(firsts.size(), 1u);
}

}  // namespace
}  // namespace hostwick
