#include "proof/probe_addresses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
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

std::vector<ProbeTarget> Targets(int count) {
  std::vector<ProbeTarget> targets;
  for (int i = 0; i < count; ++i) targets.push_back({L"github.com", *ParseIpAddress(L"20.0.0." + std::to_wstring(i))});
  return targets;
}

class ProbeAddressesTest : public ::testing::Test {
 protected:
  ~ProbeAddressesTest() override {
    // Given-up probes may still be running: let them end before the prober goes.
    prober.Release();
    prober.WaitForReturns(prober.probes());
  }

  // Runs the step on a thread of its own, so that the test can move time meanwhile; returns
  // once the step has read its clock (its warm-up has begun), so that no advance comes before.
  std::future<std::vector<std::optional<ProbeOutcome>>> Start(std::vector<ProbeTarget> targets,
                                                              ProbePolicy policy = {}) {
    targets_ = std::move(targets);
    const int warm_ups = prober.warm_ups();
    auto step = std::async(std::launch::async, [this, policy] {
      return ProbeAddresses(prober, clock, work, targets_, policy, stop.Token());
    });
    EXPECT_TRUE(prober.WaitForWarmUps(warm_ups + 1));
    return step;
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
  prober.Set(L"github.com", L"20.0.0.2", FakeAddressProber::Verified(12, 5ms));
  std::vector<std::size_t> told;

  const std::vector<std::optional<ProbeOutcome>> outcomes =
      ProbeAddresses(prober, clock, work, targets, ProbePolicy{}, stop.Token(),
                     [&](std::size_t count) { told.push_back(count); });

  ASSERT_EQ(outcomes.size(), 3u);
  ASSERT_TRUE(outcomes[0] && outcomes[1] && outcomes[2]);
  EXPECT_EQ(outcomes[0]->handshake, 40ms);
  EXPECT_FALSE(outcomes[1]->verified());
  EXPECT_EQ(outcomes[1]->failure, NetFault::kWrongName);
  EXPECT_EQ(outcomes[1]->number, 7);
  EXPECT_EQ(outcomes[2]->handshake, 12ms);
  EXPECT_THAT(told, ::testing::ElementsAre(3u));
  EXPECT_EQ(prober.warm_ups(), 1);
  EXPECT_TRUE(prober.warm_up_alone());
  EXPECT_THAT(prober.warm_up_limits(), ::testing::ElementsAre(2000ms));
  for (const ProbeRequest& request : prober.requests()) EXPECT_EQ(request.limit, 2000ms);
}

TEST_F(ProbeAddressesTest, HandsEveryTargetToTheProberAtOnceHoweverMany) {
  // Far more than any pool of threads the step ever had: one batch, all in flight together.
  std::vector<ProbeTarget> targets = Targets(250);
  for (const ProbeTarget& target : targets) {
    prober.Set(target.host, target.address, FakeAddressProber::Verified(1, 5ms));
  }
  const std::vector<std::optional<ProbeOutcome>> outcomes =
      ProbeAddresses(prober, clock, work, targets, ProbePolicy{}, stop.Token());
  ASSERT_EQ(outcomes.size(), 250u);
  for (const std::optional<ProbeOutcome>& outcome : outcomes) {
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->verified());
  }
  EXPECT_EQ(prober.batches(), 1);
  EXPECT_EQ(prober.max_in_flight(), 250);
}

TEST_F(ProbeAddressesTest, EndsAtItsLimitWithoutWaitingForAProbeDeafToItsStop) {
  std::vector<ProbeTarget> targets = Targets(2);
  prober.Set(L"github.com", L"20.0.0.0", FakeAddressProber::Verified(30));
  prober.Set(L"github.com", L"20.0.0.1", FakeAddressProber::Hangs(/*deaf=*/true));
  auto step = Start(targets);
  ASSERT_TRUE(prober.WaitForReturns(1));
  EXPECT_EQ(step.wait_for(50ms), std::future_status::timeout);

  clock.Advance(3000ms);
  ASSERT_EQ(step.wait_for(5s), std::future_status::ready);
  const std::vector<std::optional<ProbeOutcome>> outcomes = step.get();
  ASSERT_TRUE(outcomes[0] && outcomes[1]);
  EXPECT_EQ(outcomes[0]->handshake, 30ms);
  EXPECT_EQ(outcomes[1]->failure, NetFault::kTimedOut);
  EXPECT_EQ(outcomes[1]->number, kNoAnswerInTime);
}

TEST_F(ProbeAddressesTest, AWarmUpThatOutlivesItsLimitHoldsTheProbesNoLonger) {
  prober.hang_warm_up = true;
  std::vector<ProbeTarget> targets = Targets(2);
  prober.Set(L"github.com", L"20.0.0.0", FakeAddressProber::Verified(30));
  prober.Set(L"github.com", L"20.0.0.1", FakeAddressProber::Hangs(/*deaf=*/true));
  auto step = Start(targets);
  EXPECT_EQ(step.wait_for(50ms), std::future_status::timeout);
  EXPECT_EQ(prober.probes(), 0);

  clock.Advance(2000ms);  // the warm-up's own limit: the probes start, with what is left
  ASSERT_TRUE(prober.WaitForProbes(2));
  for (const ProbeRequest& request : prober.requests()) EXPECT_EQ(request.limit, 1000ms);
  clock.Advance(1000ms);
  ASSERT_EQ(step.wait_for(5s), std::future_status::ready);
  const std::vector<std::optional<ProbeOutcome>> outcomes = step.get();
  ASSERT_TRUE(outcomes[0] && outcomes[1]);
  EXPECT_EQ(outcomes[0]->handshake, 30ms);
  EXPECT_EQ(outcomes[1]->number, kNoAnswerInTime);
}

TEST_F(ProbeAddressesTest, TargetsTheStepNeverCameToAreNeverProbed) {
  // The warm-up may take the whole step: nothing is probed, and nothing is said to have failed.
  prober.hang_warm_up = true;
  auto step = Start(Targets(2), ProbePolicy{3000ms, 3000ms});
  clock.Advance(3000ms);
  ASSERT_EQ(step.wait_for(5s), std::future_status::ready);
  for (const std::optional<ProbeOutcome>& outcome : step.get()) EXPECT_FALSE(outcome);
  prober.Release();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(prober.probes(), 0);
}

TEST_F(ProbeAddressesTest, ACancelEndsItSoonAndStopsTheProbes) {
  prober.Set(L"github.com", L"20.0.0.0", FakeAddressProber::Hangs());
  auto step = Start(Targets(1));
  ASSERT_TRUE(prober.WaitForProbes(1));
  stop.RequestStop();
  ASSERT_EQ(step.wait_for(5s), std::future_status::ready);
  try {
    step.get();
    ADD_FAILURE() << "no Failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kCancelled);
  }
  // The batch was asked to stop: the hanging probe, which listens, returns without a release.
  EXPECT_TRUE(prober.WaitForReturns(1));
}

TEST_F(ProbeAddressesTest, ALaterBatchGetsWhatIsLeftOfTheStepAndItsOwnSlots) {
  ProbingStep step(prober, clock, work, ProbePolicy{});
  prober.Set(L"github.com", L"20.0.0.0", FakeAddressProber::Verified(10));
  prober.Set(L"github.com", L"20.0.0.1", FakeAddressProber::Verified(20));
  EXPECT_EQ(step.Probe(Targets(1), stop.Token()), 0u);
  clock.Advance(1500ms);
  std::vector<ProbeTarget> second = Targets(2);
  second.erase(second.begin());
  EXPECT_EQ(step.Probe(second, stop.Token()), 1u);
  const std::vector<std::optional<ProbeOutcome>> outcomes = step.Finish(stop.Token());
  ASSERT_EQ(outcomes.size(), 2u);
  ASSERT_TRUE(outcomes[0] && outcomes[1]);
  EXPECT_EQ(outcomes[0]->handshake, 10ms);
  EXPECT_EQ(outcomes[1]->handshake, 20ms);
  // The batches run on threads of their own: which the prober heard first is theirs to say.
  std::map<std::string, std::chrono::milliseconds> limits;
  for (const ProbeRequest& request : prober.requests()) {
    limits[FormatIpAddress(request.address)] = request.limit;
  }
  EXPECT_EQ(limits, (std::map<std::string, std::chrono::milliseconds>{
                        {"20.0.0.0", 2000ms}, {"20.0.0.1", 1500ms}}));  // none outlives the step
  EXPECT_EQ(prober.batches(), 2);
  EXPECT_EQ(prober.warm_ups(), 1);
}

TEST_F(ProbeAddressesTest, NoTargetsNoProbes) {
  std::vector<std::size_t> told;
  EXPECT_TRUE(
      ProbeAddresses(prober, clock, work, {}, ProbePolicy{}, stop.Token(), [&](std::size_t count) {
        told.push_back(count);
      }).empty());
  EXPECT_THAT(told, ::testing::ElementsAre(0u));
  EXPECT_EQ(prober.warm_ups(), 0);
}

}  // namespace
}  // namespace hostwick
