// The re-proof as "/refresh" and the automatic runs run it: when it leaves everything alone and
// when it runs the full update, and what its outcome says of a proxy.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "testing/failure_matchers.h"
#include "testing/fake_platform.h"
#include "update/fake_services.h"
#include "update/fake_update_view.h"
#include "update/update_hosts.h"

namespace hostwick {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::FakeAddressProber;
using testing::FakePlatform;
using testing::FakeUpdateView;
using testing::ThrowsFailure;

// A hosts file whose block pins github.com and the raw name, with the CDN's internal name.
const char kHosts[] =
    "127.0.0.1 localhost\r\n"
    "# GitHub Host Start\n"
    "140.82.112.3 github.com\n"
    "185.199.108.133 raw.githubusercontent.com\n"
    "151.101.1.194 github.global.ssl.fastly.net\n"
    "# GitHub Host End\n";

// The list the update downloads: github.com on another address.
const char kList[] =
    "# GitHub Host Start\n"
    "20.205.243.166 github.com\n"
    "185.199.108.133 raw.githubusercontent.com\n"
    "# GitHub Host End\n";

// The block's page-name pins verified, quickly.
void PinsVerified(FakePlatform& f) {
  f.prober.Set(L"github.com", L"140.82.112.3", FakeAddressProber::Verified(40));
  f.prober.Set(L"raw.githubusercontent.com", L"185.199.108.133", FakeAddressProber::Verified(30));
  f.prober.Set(L"github.com", L"20.205.243.166", FakeAddressProber::Verified(45));
}

TEST(RefreshHostsTest, WritesNothingWhilePinsStandAndRunsTheFullUpdateOtherwise) {
  const struct {
    const char* name;
    std::optional<std::string> hosts;
    std::function<void(FakePlatform&)> set_up;
    RefreshVerdict verdict;
    Text decided_name;
  } cases[] = {
      {"every_pin_verified", kHosts, PinsVerified, RefreshVerdict::kUnchanged, {}},
      {"dns_answer_not_clearly_faster", kHosts,
       [](FakePlatform& f) {
         PinsVerified(f);
         f.dns.servers[L"223.5.5.5"].records["github.com"] = {"20.205.243.166"};
       },
       RefreshVerdict::kUnchanged, {}},
      {"github_pin_gone", kHosts,
       [](FakePlatform& f) {
         PinsVerified(f);
         f.prober.Set(L"github.com", L"140.82.112.3", FakeAddressProber::Failed(NetFault::kRefused));
       },
       RefreshVerdict::kPinFailed, L"github.com"},
      {"dns_answer_clearly_faster", kHosts,
       [](FakePlatform& f) {
         PinsVerified(f);
         f.prober.Set(L"github.com", L"140.82.112.3", FakeAddressProber::Verified(400));
         f.dns.servers[L"223.5.5.5"].records["github.com"] = {"20.205.243.166"};
       },
       RefreshVerdict::kPinBeaten, L"github.com"},
      {"no_block", std::string("127.0.0.1 localhost\r\n"), PinsVerified, RefreshVerdict::kWithoutBlock,
       {}},
      {"no_hosts_file", std::nullopt, PinsVerified, RefreshVerdict::kWithoutBlock, {}},
      {"probing_failed", kHosts,
       [](FakePlatform& f) {
         PinsVerified(f);
         f.dns.system_servers_error = std::make_exception_ptr(Failure(8, "Not enough memory."));
       },
       RefreshVerdict::kProofFailed, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    FakeUpdateView view{fake.journal};
    fake.hosts.content = c.hosts;
    fake.http.response = {200, kList};
    c.set_up(fake);

    RefreshHosts(testing::ServicesOf(fake), view);

    ASSERT_TRUE(view.outcome);
    EXPECT_EQ(view.outcome->command, HostsCommand::kRefresh);
    ASSERT_TRUE(view.outcome->refresh);
    EXPECT_EQ(view.outcome->refresh->verdict, c.verdict);
    EXPECT_EQ(view.outcome->refresh->name, c.decided_name);
    if (c.verdict == RefreshVerdict::kUnchanged) {
      // Not a byte written, no backup, no flush, no download.
      EXPECT_EQ(fake.hosts.content, c.hosts);
      EXPECT_EQ(fake.hosts.writes, 0);
      EXPECT_EQ(fake.backup.writes, 0);
      EXPECT_FALSE(fake.backup.content);
      EXPECT_THAT(fake.launcher.launches, IsEmpty());
      EXPECT_THAT(fake.http.requests, IsEmpty());
      EXPECT_FALSE(view.working_copy.size());
      ASSERT_TRUE(view.outcome->proof);
      EXPECT_EQ(view.outcome->proof->verdict, ProbeVerdict::kPagesVerified);
    } else {
      // The full update: downloaded, written with its backup, flushed.
      EXPECT_THAT(fake.http.requests, ::testing::Not(IsEmpty()));
      ASSERT_TRUE(fake.hosts.content);
      EXPECT_THAT(*fake.hosts.content, HasSubstr("# GitHub Host Start\n"));
      EXPECT_THAT(*fake.hosts.content, ::testing::Not(HasSubstr("fastly")));
      EXPECT_EQ(fake.launcher.launches.size(), 1u);
      EXPECT_THAT(view.working_copy, ::testing::Not(IsEmpty()));
    }
    if (c.verdict == RefreshVerdict::kPinFailed) {
      // The update's proof put github.com on the list's address, which verifies.
      EXPECT_THAT(*fake.hosts.content, HasSubstr("20.205.243.166 github.com\n"));
      EXPECT_EQ(view.outcome->proof->verdict, ProbeVerdict::kPagesVerified);
    }
  }
}

// The update after a re-proof is the update: a failed download fails the run and writes nothing.
TEST(RefreshHostsTest, AFailedDownloadAfterAFailedPinWritesNothing) {
  FakePlatform fake;
  FakeUpdateView view{fake.journal};
  fake.hosts.content = kHosts;
  fake.http.failure = Failure(12007, "The name was not resolved.");
  EXPECT_THAT([&] { RefreshHosts(testing::ServicesOf(fake), view); },
              ThrowsFailure(12007, ::testing::_));
  EXPECT_EQ(*fake.hosts.content, kHosts);
  EXPECT_EQ(fake.hosts.writes + fake.backup.writes, 0);
  EXPECT_FALSE(view.outcome);
}

// A stop while the pins are probed ends the re-proof cancelled, before any download.
TEST(RefreshHostsTest, AStopWhileProbingCancelsItBeforeAnyDownload) {
  FakePlatform fake;
  FakeUpdateView view{fake.journal};
  fake.hosts.content = kHosts;
  fake.prober.Set(L"github.com", L"140.82.112.3", FakeAddressProber::Hangs());
  StopSource stop;
  auto refresh = std::async(std::launch::async, [&] {
    EXPECT_THAT([&] { RefreshHosts(testing::ServicesOf(fake), view, stop.Token()); },
                ThrowsFailure(kCancelled, ::testing::_));
  });
  ASSERT_TRUE(fake.prober.WaitForProbes(1));
  stop.RequestStop();
  ASSERT_EQ(refresh.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  refresh.get();
  fake.prober.Release();
  ASSERT_TRUE(fake.prober.WaitForReturns(1));
  EXPECT_THAT(fake.http.requests, IsEmpty());
  EXPECT_EQ(fake.hosts.writes + fake.backup.writes, 0);
}

// The outcome of each command that serves GitHub says whether the system's settings send
// GitHub's pages through a proxy, as the settings answer for GitHub's address.
TEST(RefreshHostsTest, TheOutcomeSaysWhetherGitHubGoesThroughAProxy) {
  for (const bool through : {false, true}) {
    SCOPED_TRACE(through ? "through a proxy" : "direct");
    const auto run = [&](const std::function<void(const CommandServices&, FakeUpdateView&)>& command,
                         bool check) {
      FakePlatform fake;
      FakeUpdateView view{fake.journal};
      fake.hosts.content = kHosts;
      fake.http.response = {200, kList};
      PinsVerified(fake);
      fake.proxy.SetThroughProxy(through);
      command(testing::ServicesOf(fake), view);
      EXPECT_THAT(fake.proxy.Asked(), ::testing::ElementsAre(L"https://github.com/"));
      if (check) {
        ASSERT_TRUE(view.check);
        EXPECT_EQ(view.check_through_proxy, through);
      } else {
        ASSERT_TRUE(view.outcome);
        EXPECT_EQ(view.outcome->through_proxy, through);
      }
    };
    run([](const CommandServices& s, FakeUpdateView& v) { RefreshHosts(s, v); }, false);
    run([](const CommandServices& s, FakeUpdateView& v) { UpdateHosts(s, v); }, false);
    run([](const CommandServices& s, FakeUpdateView& v) { CheckHostsFile(s, v); }, true);
  }
}

// The proxy settings are never asked while the list downloads, whose own lookup of them must
// not meet a second one (under Wine the download then now and then lost its proxy): the update
// asks once the download has ended, the re-proof before it begins.
TEST(RefreshHostsTest, TheProxySettingsAreNeverAskedWhileTheListDownloads) {
  // Notes how often the settings had been asked, and whether an answer was pending, at each
  // request of the list.
  class Watching final : public HttpClient {
   public:
    explicit Watching(FakePlatform& fake) : fake_(fake) {}
    HttpResponse Get(const Text& url, const HttpRequestLimits& limits) override {
      asked_before.push_back(fake_.proxy.Asked().size());
      pending_before.push_back(fake_.proxy.Pending());
      return fake_.http.Get(url, limits);
    }
    std::vector<std::size_t> asked_before;
    std::vector<bool> pending_before;

   private:
    FakePlatform& fake_;
  };
  for (const bool refresh : {false, true}) {
    SCOPED_TRACE(refresh ? "the re-proof's update" : "the update");
    FakePlatform fake;
    FakeUpdateView view{fake.journal};
    Watching http(fake);
    fake.hosts.content = kHosts;  // every probe refused: the re-proof updates
    fake.http.response = {200, kList};
    if (refresh) {
      RefreshHosts(testing::ServicesOf(fake, {&http}), view);
    } else {
      UpdateHosts(testing::ServicesOf(fake, {&http}), view);
    }
    ASSERT_TRUE(view.outcome);
    EXPECT_THAT(http.asked_before, ::testing::ElementsAre(refresh ? 1u : 0u));
    EXPECT_THAT(http.pending_before, ::testing::ElementsAre(false));
    EXPECT_THAT(fake.proxy.Asked(), ::testing::SizeIs(1));
  }
}

// Settings whose answer does not come (a PAC script's download that stalls) hold the outcome
// back only for a moment, and it then says nothing of a proxy.
TEST(RefreshHostsTest, AnAnswerThatDoesNotComeHoldsTheOutcomeOnlyAMoment) {
  FakePlatform fake;
  FakeUpdateView view{fake.journal};
  fake.hosts.content = kHosts;
  PinsVerified(fake);
  fake.proxy.SetThroughProxy(true);
  fake.proxy.Hold();
  auto refresh = std::async(std::launch::async,
                            [&] { RefreshHosts(testing::ServicesOf(fake), view); });
  // The fake clock moves only when told: three seconds of it, in steps, are more than the
  // wait's bound.
  for (int step = 0; step < 150 && refresh.wait_for(std::chrono::milliseconds(5)) !=
                                       std::future_status::ready;
       ++step) {
    fake.clock.Advance(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(refresh.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  refresh.get();
  fake.proxy.Release();
  ASSERT_TRUE(view.outcome);
  EXPECT_FALSE(view.outcome->through_proxy);
  EXPECT_TRUE(view.outcome->refresh->unchanged());
}

}  // namespace
}  // namespace hostwick
