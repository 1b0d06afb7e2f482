/*
 * Backs Clock with std::chrono::steady_clock, counting from that clock's epoch so that WaitUntil
 * can turn ticks from Now back into a time point.
 */
#include "platform/clock.h"

namespace hostwick {
namespace {

class SteadyClock final : public Clock {
 public:
  Ticks Now() override {
    // The cast drops fractions: 1.9 ms reads as 1.
    return std::chrono::duration_cast<Ticks>(
        std::chrono::steady_clock::now().time_since_epoch());
  }

  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 Ticks deadline) override {
    cv.wait_until(lock, std::chrono::steady_clock::time_point(deadline));
  }
};

}  // namespace

std::unique_ptr<Clock> MakeSteadyClock() { return std::make_unique<SteadyClock>(); }

}  // namespace hostwick
