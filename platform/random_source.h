#pragma once

#include <memory>

namespace hostwick {

// A sequence of single-precision pseudo-random values.
class RandomSource {
 public:
  virtual ~RandomSource() = default;

  // Draws the next value r, 0 <= r < 1.
  virtual float NextSingle() = 0;
};

// A generator seeded from the clock, so that runs do not all draw the same sequence.
std::unique_ptr<RandomSource> MakeClockSeededRandom();

}  // namespace hostwick
