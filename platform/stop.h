#pragma once

// The program's own stop signal. It does what std::stop_source and std::stop_token do, and
// wakes waiters as well, without std::stop_callback: with MinGW's runtime a stop callback's
// destructor waits on a semaphore built on an atomic wait that can miss its wake-up, and under
// Wine that was seen to hang a waiter for good.

#include <memory>
#include <mutex>
#include <vector>

namespace hostwick {

// Something a stop wakes when it is requested: a waiter's condition variable, a Win32 event.
class StopWaker {
 public:
  virtual ~StopWaker() = default;

  // Wakes whoever waits on this. Called on the thread that requests the stop, holding none of
  // the stop's own locks; may come just after the waiter stopped listening.
  virtual void Wake() = 0;
};

namespace stop_detail {
struct State;
}  // namespace stop_detail

// A view of one stop; a default-made token is never stopped. Cheap to copy.
class StopToken {
 public:
  StopToken() = default;

  // Whether the stop has been requested.
  bool StopRequested() const;

 private:
  friend class StopSource;
  friend class StopListener;
  explicit StopToken(std::shared_ptr<stop_detail::State> state) : state_(std::move(state)) {}

  std::shared_ptr<stop_detail::State> state_;
};

// Where a stop is requested. Every copy of a source is the same stop.
class StopSource {
 public:
  StopSource();

  // Requests the stop, once, and wakes every listener's waker. Must not be called while
  // holding a mutex that a registered waker takes.
  void RequestStop() const;

  // A token that sees this stop.
  StopToken Token() const { return StopToken(state_); }

 private:
  std::shared_ptr<stop_detail::State> state_;
};

// While it lives, the stop of `token` wakes `waker`. A stop requested before it was made wakes
// nothing, so a waiter registers first and then looks at StopRequested() before it waits.
class StopListener {
 public:
  StopListener(const StopToken& token, std::shared_ptr<StopWaker> waker);
  ~StopListener();
  StopListener(const StopListener&) = delete;
  StopListener& operator=(const StopListener&) = delete;

 private:
  std::shared_ptr<stop_detail::State> state_;
  std::shared_ptr<StopWaker> waker_;
};

}  // namespace hostwick
