#pragma once

// Work on threads of its own, and the one way the program waits for it.
//
// No thread is ever detached: with MinGW's winpthreads a detached thread's end can leave a
// condition-variable wait elsewhere in the process hung for good (the wait never starts its
// timed part). Work that outlives whoever started it (a probe given up at its step's deadline,
// a name lookup that cannot be cancelled) stays owned by a BackgroundWork, which joins each
// thread once it has ended.

#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/stop.h"
#include "platform/wait_end.h"

namespace hostwick {

// What work and its waiter share: a mutex, and the condition variable that the work notifies
// under it when it has something for the waiter. A stop that it listens to wakes it as well.
class WorkSignal final : public StopWaker {
 public:
  std::mutex mutex;
  std::condition_variable changed;

  // Wakes the waiter. Takes the mutex, so a waiter between its last look and its wait misses
  // nothing; so it must not be called with the mutex held (use `changed` directly then).
  void Wake() override;
};

// Waits, with `lock` held on `signal`'s mutex on entry and on return, until `ready()` holds,
// `clock` reaches `deadline` or `stop` is requested, and says which; a stop wins over the others,
// as whoever asked for it wants no result. The stop wakes the wait itself; nothing is polled.
template <class Ready>
WaitEnd WaitForWork(Clock& clock, std::unique_lock<std::mutex>& lock,
                    const std::shared_ptr<WorkSignal>& signal, Clock::Ticks deadline,
                    const StopToken& stop, Ready ready) {
  const StopListener listener(stop, signal);
  for (;;) {
    if (stop.StopRequested()) return WaitEnd::kStopped;
    if (ready()) return WaitEnd::kReady;
    if (clock.Now() >= deadline) return WaitEnd::kTimeUp;
    clock.WaitUntil(lock, signal->changed, deadline);
  }
}

// Owns the threads that run work in the background, and joins each once its work has ended.
// Whoever uses it must outlive it or be owned by it: its end asks the work still running to
// stop and waits for all of it.
class BackgroundWork {
 public:
  // The work; `stop` is requested when this owner ends.
  using Work = std::function<void(const StopToken& stop)>;

  BackgroundWork() = default;
  ~BackgroundWork();
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

  // Runs `work` on a thread of its own and returns at once, after joining the threads whose
  // work has ended since. Throws Failure when the system starts no thread; an exception that
  // escapes `work` ends the program, so work catches its own.
  void Start(Work work);

  // How many threads this owner holds that it has not joined yet: the work still running and
  // the threads that ended since the last Start.
  std::size_t Held();

 private:
  struct Worker {
    std::thread thread;
    bool ended = false;
  };

  // Joins the threads whose work has ended.
  void JoinEnded();

  std::mutex mutex_;
  std::list<Worker> workers_;
  StopSource stop_;
};

}  // namespace hostwick
