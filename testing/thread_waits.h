#pragma once

// Waits for the fakes and the tests that need them between threads, built on a mutex and a
// condition variable alone. The standard library's own stop-aware wait and its semaphores are
// not used here: with MinGW's GCC 12 runtime they rest on an atomic wait that can miss its
// wake-up (the waiting thread sleeps on after the release), and under Wine a test using them
// hung about one run in ten.

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/stop.h"

namespace hostwick::testing {

// Waits on `changed` until `done()` holds or `stop` is requested, looking at the stop every
// millisecond; returns done(), as the standard's stop-aware wait does.
template <class Lock, class Done>
bool WaitUnlessStopped(std::condition_variable_any& changed, Lock& lock, const StopToken& stop,
                       Done done) {
  while (!done()) {
    if (stop.StopRequested()) return done();
    changed.wait_for(lock, std::chrono::milliseconds(1));
  }
  return true;
}

// A one-way signal between threads that counts how often it was raised: each Take matches one
// Raise.
class Signal {
 public:
  // Lets one Take through.
  void Raise() {
    const std::lock_guard lock(mutex_);
    ++raised_;
    changed_.notify_all();
  }

  // Takes a raise if one is there; false at once otherwise.
  bool TryTake() { return TakeFor(std::chrono::milliseconds(0)); }

  // Waits for a raise as long as `limit`; false if none came.
  bool TakeFor(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, limit, [&] { return raised_ > 0; })) return false;
    --raised_;
    return true;
  }

  // Waits for a raise however long it takes.
  void Take() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return raised_ > 0; });
    --raised_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int raised_ = 0;
};

}  // namespace hostwick::testing
