#include "platform/background_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/stop.h"

namespace hostwick {
namespace {

using std::chrono::milliseconds;

// Counts its wakes.
class CountingWaker final : public StopWaker {
 public:
  void Wake() override { ++wakes; }
  std::atomic<int> wakes{0};
};

TEST(StopTest, WakesEachListenerOnceAndNoneThatHasGone) {
  StopSource source;
  const auto stays = std::make_shared<CountingWaker>();
  const auto goes = std::make_shared<CountingWaker>();
  const StopListener staying(source.Token(), stays);
  { const StopListener going(source.Token(), goes); }
  // The same waker twice: one listener's end leaves the other's registration.
  const auto shared = std::make_shared<CountingWaker>();
  const StopListener first(source.Token(), shared);
  { const StopListener second(source.Token(), shared); }

  EXPECT_FALSE(source.Token().StopRequested());
  source.RequestStop();
  source.RequestStop();
  EXPECT_TRUE(source.Token().StopRequested());
  EXPECT_EQ(stays->wakes, 1);
  EXPECT_EQ(goes->wakes, 0);
  EXPECT_EQ(shared->wakes, 1);
}

TEST(StopTest, ATokenOfNoSourceIsNeverStopped) {
  const auto waker = std::make_shared<CountingWaker>();
  const StopToken none;
  const StopListener listener(none, waker);
  EXPECT_FALSE(none.StopRequested());
  EXPECT_EQ(waker->wakes, 0);
}

// A clock that never moves unless told, on the real condition variable.
class StillClock final : public Clock {
 public:
  Ticks Now() override { return now; }
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 Ticks) override {
    ++waits;
    cv.wait(lock);  // only a notify ends this wait: no time passes here
  }
  std::atomic<Ticks> now{Ticks(1000)};
  std::atomic<int> waits{0};
};

// The three ends of a wait, each from a thread other than the waiter's, with a clock that
// never times a wait out: only a notify, the stop's wake or a moved clock can end it.
TEST(WaitForWorkTest, EndsOnReadyTheDeadlineOrTheStopWithoutPolling) {
  enum class Cause { kReady, kDeadline, kStop, kStopAndReady };
  const struct {
    Cause cause;
    WaitEnd expected;
  } cases[] = {
      {Cause::kReady, WaitEnd::kReady},
      {Cause::kDeadline, WaitEnd::kTimeUp},
      {Cause::kStop, WaitEnd::kStopped},
      {Cause::kStopAndReady, WaitEnd::kStopped},  // whoever stopped wants no result
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.cause));
    StillClock clock;
    StopSource stop;
    const auto signal = std::make_shared<WorkSignal>();
    bool ready = false;
    std::thread other([&] {
      // Let the waiter get into its wait first, mostly; either order must work.
      std::this_thread::sleep_for(milliseconds(20));
      switch (c.cause) {
        case Cause::kReady: {
          const std::lock_guard lock(signal->mutex);
          ready = true;
          signal->changed.notify_all();
          break;
        }
        case Cause::kDeadline:
          clock.now = Clock::Ticks(5000);
          signal->Wake();
          break;
        case Cause::kStopAndReady: {
          const std::lock_guard lock(signal->mutex);
          ready = true;
        }
          [[fallthrough]];
        case Cause::kStop:
          stop.RequestStop();
          break;
      }
    });
    std::unique_lock lock(signal->mutex);
    EXPECT_EQ(WaitForWork(clock, lock, signal, Clock::Ticks(5000), stop.Token(),
                          [&] { return ready; }),
              c.expected);
    lock.unlock();
    other.join();
  }
}

TEST(WaitForWorkTest, ReadyOrStoppedBeforeTheCallNeverWaits) {
  StillClock clock;
  const auto signal = std::make_shared<WorkSignal>();
  StopSource stop;
  std::unique_lock lock(signal->mutex);
  EXPECT_EQ(WaitForWork(clock, lock, signal, Clock::Ticks(5000), stop.Token(), [] { return true; }),
            WaitEnd::kReady);
  stop.RequestStop();
  EXPECT_EQ(WaitForWork(clock, lock, signal, Clock::Ticks(5000), stop.Token(), [] { return false; }),
            WaitEnd::kStopped);
  EXPECT_EQ(clock.waits, 0);
}

TEST(BackgroundWorkTest, ItsEndStopsTheWorkStillRunningAndJoinsIt) {
  std::atomic<bool> ended{false};
  auto signal = std::make_shared<WorkSignal>();
  {
    BackgroundWork work;
    work.Start([&ended, signal](const StopToken& stop) {
      // Waits for its stop alone, as a probe blocked on the network would.
      std::unique_lock lock(signal->mutex);
      const StopListener listener(stop, signal);
      while (!stop.StopRequested()) signal->changed.wait(lock);
      ended = true;
    });
    std::this_thread::sleep_for(milliseconds(20));
    EXPECT_FALSE(ended);
  }
  EXPECT_TRUE(ended) << "the owner ended before its work";
}

TEST(BackgroundWorkTest, JoinsTheThreadsThatEndedAtTheNextStart) {
  // One short piece of work after another, each started once the one before has run: without
  // the joins the owner would hold every thread; with them only the last few, whose ends may
  // not be marked yet (under Wine a thread's end takes a while).
  BackgroundWork work;
  constexpr int kPieces = 200;
  std::atomic<int> done{0};
  for (int i = 0; i < kPieces; ++i) {
    work.Start([&done](const StopToken&) { ++done; });
    while (done <= i) std::this_thread::sleep_for(milliseconds(1));
  }
  EXPECT_LT(work.Held(), 20u) << "threads that had ended were not joined";
}

TEST(BackgroundWorkTest, WorkThatStartsWorkAsTheOwnerEndsIsJoinedToo) {
  std::atomic<bool> second_ran{false};
  {
    BackgroundWork work;
    work.Start([&work, &second_ran](const StopToken& stop) {
      while (!stop.StopRequested()) std::this_thread::sleep_for(milliseconds(1));
      work.Start([&second_ran](const StopToken&) { second_ran = true; });
    });
  }
  EXPECT_TRUE(second_ran);
}

}  // namespace
}  // namespace hostwick
