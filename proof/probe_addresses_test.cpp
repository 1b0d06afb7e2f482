/*
 * Checks the probing step against a fake prober with scripted outcomes and a fake clock that moves
 * only when a test advances it. Tests that must act while the step is waiting run it through
 * `Start` on a second thread, wait until the probes have begun, then advance the clock or request
 * a stop. The others call `ProbeAddresses` directly. Real-time waits either show that the step is
 * still blocked or keep a broken step from hanging the run.
 */
#include "proof/probe_addresses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/failure.h"
#include "testing/fake_address_prober.h"
#include "testing/fake_platform.h"

namespace hostwick {
namespace {

using namespace std::chrono_literals;
using testing::FakeAddressProber;
using testing::FakeClock;

// Target i gets the address 20.0.0.i, so an outcome's position can be matched to its scripted
// address. The index is the last octet, so `count` must not exceed 256.
std::vector<ProbeTarget> Targets(int count) {
  std::vector<ProbeTarget> targets;
  for (int i = 0; i < count; ++i) targets.push_back({L"github.com", *ParseIpAddress(L"20.0.0." + std::to_wstring(i))});
  return targets;
}

class ProbeAddressesTest : public ::testing::Test {
 protected:
  // This body runs before any member is destroyed, so a hung fake is let go before `work` joins
  // its threads.
  ~ProbeAddressesTest() override {
    // Given-up probes may still be running: let them end before the prober goes.
    prober.Release();
    prober.WaitForReturns(prober.probes());
  }

  // Runs the step on a thread of its own, so that the test can move time meanwhile.
  std::future<std::vector<ProbeOutcome>> Start(std::vector<ProbeTarget> targets,
                                               ProbePolicy policy = {}) {
    // The other thread reads the targets after `Start` has returned, so they are kept in the
    // fixture and not in the parameter. One step at a time, therefore, for each test.
    targets_ = std::move(targets);
    // Without the async policy the call could be deferred until `get`, and would then run on the
    // test's own thread.
    return std::async(std::launch::async, [this, policy] {
      return ProbeAddresses(prober, clock, work, targets_, policy, stop.Token());
    });
  }

  FakeAddressProber prober;
  FakeClock clock;
  StopSource stop;
  std::vector<ProbeTarget> targets_;
  BackgroundWork work;  // last: it joins the probes before the prober goes
};

TEST_F(ProbeAddressesTest, GivesEachTargetItsOutcomeInOrderAfterOneWarmUpAlone) {
  std::vector<ProbeTarget> targets = Targets(3);
  prober.Set(L"github.com", L"20.0.0.0", FakeAddressProber::Verified(40));
  prober.Set(L"github.com", L"20.0.0.1", FakeAddressProber::Failed(NetFault::kWrongName, 7));
  // The 5 ms delay lets this probe end after the others, while the reported handshake stays 12 ms.
  prober.Set(L"github.com", L"20.0.0.2", FakeAddressProber::Verified(12, 5ms));
  std::vector<std::size_t> told;

  const std::vector<ProbeOutcome> outcomes =
      ProbeAddresses(prober, clock, work, targets, ProbePolicy{}, stop.Token(),
                     [&](std::size_t count) { told.push_back(count); });

  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_EQ(outcomes[0].handshake, 40ms);
  EXPECT_FALSE(outcomes[1].verified());
  EXPECT_EQ(outcomes[1].failure, NetFault::kWrongName);
  EXPECT_EQ(outcomes[1].number, 7);
  EXPECT_EQ(outcomes[2].handshake, 12ms);
  // Told once, with the full number, and not once per probe.
  EXPECT_THAT(told, ::testing::ElementsAre(3u));
  EXPECT_EQ(prober.warm_ups(), 1);
  EXPECT_TRUE(prober.warm_up_alone());
  EXPECT_THAT(prober.warm_up_limits(), ::testing::ElementsAre(2000ms));
  for (const ProbeRequest& request : prober.requests()) EXPECT_EQ(request.limit, 2000ms);
}

TEST_F(ProbeAddressesTest, RunsNoMoreProbesAtOnceThanThePolicyAllows) {
  std::vector<ProbeTarget> targets = Targets(12);
  for (const ProbeTarget& target : targets) {
    // The delay keeps each probe in flight long enough for overlaps to show in `max_in_flight`.
    prober.Set(target.host, target.address, FakeAddressProber::Verified(1, 30ms));
  }
  const std::vector<ProbeOutcome> outcomes =
      ProbeAddresses(prober, clock, work, targets, ProbePolicy{3, 2000ms, 3000ms}, stop.Token());
  EXPECT_EQ(outcomes.size(), 12u);
  EXPECT_EQ(prober.probes(), 12);
  EXPECT_LE(prober.max_in_flight(), 3);
  // In parallel at all: with 30 ms each, three workers that never overlap would be a serial step.
  EXPECT_GT(prober.max_in_flight(), 1);
}

TEST_F(ProbeAddressesTest, EndsAtItsLimitWithoutWaitingForAProbeDeafToItsStop) {
  std::vector<ProbeTarget> targets = Targets(2);
  prober.Set(L"github.com", L"20.0.0.0", FakeAddressProber::Verified(30));
  // A deaf probe ignores its stop request and ends only on `Release`, so the step can return here
  // only by giving up on it.
  prober.Set(L"github.com", L"20.0.0.1", FakeAddressProber::Hangs(/*deaf=*/true));
  auto step = Start(targets);
  // Time must not move until both probes have started, or the limit could pass before there is a
  // probe to give up on.
  ASSERT_TRUE(prober.WaitForProbes(2));
  EXPECT_EQ(step.wait_for(50ms), std::future_status::timeout);

  // Exactly the default step limit, counted from a clock that has stood still since the step
  // began.
  clock.Advance(3000ms);
  ASSERT_EQ(step.wait_for(5s), std::future_status::ready);
  const std::vector<ProbeOutcome> outcomes = step.get();
  EXPECT_EQ(outcomes[0].handshake, 30ms);
  EXPECT_EQ(outcomes[1].failure, NetFault::kTimedOut);
  EXPECT_EQ(outcomes[1].number, kNoAnswerInTime);
  // The given-up probe was asked to stop, and returns later into state that still exists.
  EXPECT_TRUE(prober.stops()[1].StopRequested());
}

TEST_F(ProbeAddressesTest, EndsAtItsLimitWhenTheWarmUpHangs) {
  prober.hang_warm_up = true;
  auto step = Start(Targets(2));
  // This wait also gives the step time to read its start from the clock before the clock is
  // advanced.
  EXPECT_EQ(step.wait_for(50ms), std::future_status::timeout);
  clock.Advance(3000ms);
  ASSERT_EQ(step.wait_for(5s), std::future_status::ready);
  for (const ProbeOutcome& outcome : step.get()) EXPECT_EQ(outcome.failure, NetFault::kTimedOut);
  // A warm-up that returns after the step's end starts no probe.
  prober.Release();
  // Gives the released worker time to leave the warm-up and find the step closed.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(prober.probes(), 0);
}

TEST_F(ProbeAddressesTest, ACancelEndsItSoonAndStopsTheProbes) {
  // Not deaf, so the stop request alone must end it; the wait for its return at the end checks
  // that.
  prober.Set(L"github.com", L"20.0.0.0", FakeAddressProber::Hangs());
  auto step = Start(Targets(1));
  ASSERT_TRUE(prober.WaitForProbes(1));
  stop.RequestStop();
  ASSERT_EQ(step.wait_for(5s), std::future_status::ready);
  try {
    // `get` rethrows on this thread what the step threw on its own.
    step.get();
    ADD_FAILURE() << "no Failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kCancelled);
  }
  EXPECT_TRUE(prober.WaitForReturns(1));
}

TEST_F(ProbeAddressesTest, NoTargetsNoProbes) {
  std::vector<std::size_t> told;
  EXPECT_TRUE(
      ProbeAddresses(prober, clock, work, {}, ProbePolicy{}, stop.Token(), [&](std::size_t count) {
        told.push_back(count);
      }).empty());
  // Progress is reported even for nothing, but the step returns before it would start a warm-up.
  EXPECT_THAT(told, ::testing::ElementsAre(0u));
  EXPECT_EQ(prober.warm_ups(), 0);
}

}  // namespace
}  // namespace hostwick
