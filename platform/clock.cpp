#include "platform/clock.h"

#include <algorithm>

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
    // A deadline far away (a request without a time limit) is waited for an hour at a time, so
    // that no runtime has to turn it into a timeout of its own width.
    cv.wait_until(lock, std::chrono::steady_clock::time_point(
                            std::min(deadline, Now() + std::chrono::hours(1))));
  }
};

}  // namespace

std::unique_ptr<Clock> MakeSteadyClock() { return std::make_unique<SteadyClock>(); }

}  // namespace hostwick
