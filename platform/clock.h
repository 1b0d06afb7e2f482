#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace hostwick {

// A monotonic clock that waits can be timed against, so that tests can move time themselves.
class Clock {
 public:
  using Ticks = std::chrono::milliseconds;

  virtual ~Clock() = default;

  // The time now, counted from a fixed point of this clock's own choosing.
  virtual Ticks Now() = 0;

  // Waits on `cv` with `lock` held on entry and on return, until `cv` is notified or Now()
  // reaches `deadline`; may return early, so callers wait in a loop.
  virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                         Ticks deadline) = 0;
};

// The system's steady clock.
std::unique_ptr<Clock> MakeSteadyClock();

}  // namespace hostwick
