#include "platform/fan_out.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace hostwick {
namespace {

using std::chrono::milliseconds;

// A gate the test opens; pieces wait at it, or until their stop.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;

  void Open() {
    { const std::lock_guard lock(mutex); open = true; }
    opened.notify_all();
  }
  // Waits until open or `stop`, looking at the stop every millisecond.
  bool Pass(const StopToken& stop) {
    std::unique_lock lock(mutex);
    while (!open) {
      if (stop.StopRequested()) return false;
      opened.wait_for(lock, milliseconds(1));
    }
    return true;
  }
};

class FanOutTest : public ::testing::Test {
 protected:
  Clock::Ticks In(milliseconds ms) { return clock->Now() + ms; }

  std::unique_ptr<Clock> clock = MakeSteadyClock();
  StopSource stop;
  BackgroundWork work;  // last: it joins the pieces before what they use goes
};

TEST_F(FanOutTest, GathersEveryPiecesSlotsInTheOrderTheyWereStarted) {
  FanOut<int> fan(*clock, work);
  EXPECT_EQ(fan.Start(2, [](const StopToken&, const FanOut<int>::Report& report) {
    report(1, 11);
    report(0, 10);
    report(0, 99);  // a slot filled twice keeps the first
    report(5, 99);  // none of the piece's: ignored
  }), 0u);
  EXPECT_EQ(fan.Start(1, [](const StopToken&, const FanOut<int>::Report& report) {
    report(0, 20);
  }), 2u);
  EXPECT_EQ(fan.Wait(In(milliseconds(10000)), stop.Token()), WaitEnd::kReady);
  EXPECT_THAT(fan.Slots(), ::testing::ElementsAre(10, 11, 20));
}

TEST_F(FanOutTest, EndsAtTheDeadlineWithWhatCameAndStopsThePiecesWhenItGoes) {
  auto gate = std::make_shared<Gate>();
  auto stopped = std::make_shared<std::atomic<bool>>(false);
  {
    FanOut<int> fan(*clock, work);
    fan.Start(2, [gate, stopped](const StopToken& piece_stop, const FanOut<int>::Report& report) {
      report(0, 1);
      if (!gate->Pass(piece_stop)) *stopped = true;
      report(1, 2);  // after the owner has gone: lands nowhere that matters
    });
    EXPECT_EQ(fan.Wait(In(milliseconds(50)), stop.Token()), WaitEnd::kTimeUp);
    const std::vector<std::optional<int>> slots = fan.Slots();
    EXPECT_EQ(slots[0], 1);
    EXPECT_FALSE(slots[1]);
  }
  // The fan's end asked the piece to stop.
  for (int i = 0; i < 10000 && !*stopped; ++i) std::this_thread::sleep_for(milliseconds(1));
  EXPECT_TRUE(*stopped);
}

TEST_F(FanOutTest, AStopEndsTheWaitAtOnce) {
  auto gate = std::make_shared<Gate>();
  FanOut<int> fan(*clock, work);
  fan.Start(1, [gate](const StopToken& piece_stop, const FanOut<int>::Report&) {
    gate->Pass(piece_stop);
  });
  std::thread stopper([&] {
    std::this_thread::sleep_for(milliseconds(20));
    stop.RequestStop();
  });
  EXPECT_EQ(fan.Wait(In(milliseconds(60000)), stop.Token()), WaitEnd::kStopped);
  stopper.join();
}

TEST_F(FanOutTest, ReadyWhenItsOwnTestHoldsAndTheOwnersEndStopsThePieces) {
  auto gate = std::make_shared<Gate>();
  auto stopped = std::make_shared<std::atomic<bool>>(false);
  auto owner = std::make_unique<BackgroundWork>();
  FanOut<int> fan(*clock, *owner);
  fan.Start(1, [](const StopToken&, const FanOut<int>::Report& report) { report(0, 7); });
  fan.Start(1, [gate, stopped](const StopToken& piece_stop, const FanOut<int>::Report&) {
    if (!gate->Pass(piece_stop)) *stopped = true;
  });
  // Any one slot is enough here, as for a race of mirrors.
  EXPECT_EQ(fan.WaitUntil(In(milliseconds(10000)), stop.Token(),
                          [](const std::vector<std::optional<int>>& slots) {
                            return slots[0].has_value() || slots[1].has_value();
                          }),
            WaitEnd::kReady);
  owner.reset();  // its end stops the work, and so the pieces, and joins them
  EXPECT_TRUE(*stopped);
}

}  // namespace
}  // namespace hostwick
