#include "platform/random_source.h"

#include <chrono>
#include <random>

namespace hostwick {
namespace {

class ClockSeededRandom final : public RandomSource {
 public:
  ClockSeededRandom()
      : engine_(static_cast<std::uint_fast32_t>(
            std::chrono::high_resolution_clock::now().time_since_epoch().count())) {}

  float NextSingle() override {
    // 24 random bits fill a float's mantissa exactly, so the result is always below 1.
    return static_cast<float>(engine_() >> 8) * (1.0f / 16777216.0f);
  }

 private:
  std::mt19937 engine_;
};

}  // namespace

std::unique_ptr<RandomSource> MakeClockSeededRandom() {
  return std::make_unique<ClockSeededRandom>();
}

}  // namespace hostwick
