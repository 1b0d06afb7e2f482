// The update's proof of the list's addresses, as the update runs it between the cleaning and
// the write: what reaches the hosts file and what the update reports, on given probe outcomes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/stop.h"
#include "testing/failure_matchers.h"
#include "testing/fake_platform.h"
#include "update/fake_services.h"
#include "update/fake_update_view.h"
#include "update/update_hosts.h"

namespace hostwick {
namespace {

using ::testing::ElementsAre;
using testing::FakeAddressProber;
using testing::FakePlatform;
using testing::FakeUpdateView;
using testing::ThrowsFailure;

const char kList[] =
    "# GitHub Host Start\n"
    "140.82.112.3\t  github.com\n"
    "185.199.108.133 raw.githubusercontent.com\n"
    "151.101.1.194   github.global.ssl.fastly.net\n"
    "# GitHub Host End\n";

// The hosts file after an update of kList into "127.0.0.1 localhost", with github.com's line
// as given.
std::string Written(const std::string& github_line) {
  return "127.0.0.1 localhost\r\n# GitHub Host Start\n" + github_line +
         "\n185.199.108.133 raw.githubusercontent.com\n"
         "151.101.1.194   github.global.ssl.fastly.net\n# GitHub Host End\n\r\n";
}

const std::string kAsListed = Written("140.82.112.3\t  github.com");

void GithubDnsAnswers(FakePlatform& f, std::vector<std::string> addresses) {
  f.dns.servers[L"223.5.5.5"].records["github.com"] = std::move(addresses);
}

TEST(UpdateProofTest, WritesEachNameOnItsFastestVerifiedAddressAndReportsWhatItFound) {
  const auto raw_verified = [](FakePlatform& f) {
    f.prober.Set(L"raw.githubusercontent.com", L"185.199.108.133", FakeAddressProber::Verified(40));
  };
  const struct {
    const char* name;
    std::function<void(FakePlatform&)> set_up;
    std::string hosts;
    ProbeVerdict verdict;
    std::vector<Text> failed_page_names;
    std::size_t replaced;
    // The names the outcome says moved: the block's address that stays is no move, though it
    // replaces the list's.
    std::vector<Text> moved;
  } cases[] = {
      {"list_address_dead_dns_verified",
       [&](FakePlatform& f) {
         raw_verified(f);
         GithubDnsAnswers(f, {"20.205.243.166"});
         f.prober.Set(L"github.com", L"20.205.243.166", FakeAddressProber::Verified(90));
       },
       // Only the address text changes: the blanks after it and the tab stay.
       Written("20.205.243.166\t  github.com"), ProbeVerdict::kPagesVerified, {}, 1, {L"github.com"}},
      {"list_address_400_ms_slower",
       [&](FakePlatform& f) {
         raw_verified(f);
         GithubDnsAnswers(f, {"20.205.243.166"});
         f.prober.Set(L"github.com", L"140.82.112.3", FakeAddressProber::Verified(450));
         f.prober.Set(L"github.com", L"20.205.243.166", FakeAddressProber::Verified(50));
       },
       Written("20.205.243.166\t  github.com"), ProbeVerdict::kPagesVerified, {}, 1, {L"github.com"}},
      {"list_address_kept_unless_clearly_faster",
       [&](FakePlatform& f) {
         raw_verified(f);
         GithubDnsAnswers(f, {"20.205.243.166"});
         f.prober.Set(L"github.com", L"140.82.112.3", FakeAddressProber::Verified(55));
         f.prober.Set(L"github.com", L"20.205.243.166", FakeAddressProber::Verified(50));
       },
       kAsListed, ProbeVerdict::kPagesVerified, {}, 0, {}},
      {"wrong_certificate_never_written_even_when_fastest",
       [&](FakePlatform& f) {
         raw_verified(f);
         GithubDnsAnswers(f, {"20.205.243.166"});
         f.prober.Set(L"github.com", L"140.82.112.3", FakeAddressProber::Verified(300));
         f.prober.Set(L"github.com", L"20.205.243.166",
                      FakeAddressProber::Failed(NetFault::kWrongName));
       },
       kAsListed, ProbeVerdict::kPagesVerified, {}, 0, {}},
      {"current_block_address_faster",
       [&](FakePlatform& f) {
         raw_verified(f);
         f.hosts.content =
             "127.0.0.1 localhost\r\n# GitHub Host Start\n140.82.113.4 github.com\n"
             "# GitHub Host End\n";
         f.prober.Set(L"github.com", L"140.82.112.3", FakeAddressProber::Verified(300));
         f.prober.Set(L"github.com", L"140.82.113.4", FakeAddressProber::Verified(30));
       },
       Written("140.82.113.4\t  github.com"), ProbeVerdict::kPagesVerified, {}, 1, {}},
      {"page_name_without_verified_address", raw_verified, kAsListed,
       ProbeVerdict::kPageNamesFailed, {L"github.com"}, 0, {}},
      {"every_probe_failed", [](FakePlatform&) {}, kAsListed, ProbeVerdict::kNoDirectConnection,
       {L"github.com", L"raw.githubusercontent.com"}, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    FakeUpdateView view{fake.journal};
    fake.hosts.content = "127.0.0.1 localhost";
    fake.http.response = {200, kList};
    c.set_up(fake);
    const bool had_block = fake.hosts.content->find("Start") != std::string::npos;

    UpdateHosts(testing::ServicesOf(fake), view);

    if (had_block) {
      // The block is rewritten in place; github.com's line is the one of the expected file.
      const std::string line = c.hosts.substr(c.hosts.find("Start\n") + 6);
      EXPECT_THAT(*fake.hosts.content, ::testing::HasSubstr(line.substr(0, line.find('\n') + 1)));
      EXPECT_THAT(*fake.hosts.content, ::testing::Not(::testing::HasSubstr("140.82.112.3")));
    } else {
      EXPECT_EQ(*fake.hosts.content, c.hosts);
    }
    ASSERT_TRUE(view.outcome);
    ASSERT_TRUE(view.outcome->proof);
    EXPECT_EQ(view.outcome->proof->verdict, c.verdict);
    EXPECT_EQ(view.outcome->proof->failed_page_names, c.failed_page_names);
    EXPECT_EQ(view.outcome->proof->replaced, c.replaced);
    std::vector<Text> moved;
    for (const NameChange& change : view.outcome->changes) moved.push_back(change.name);
    EXPECT_EQ(moved, c.moved);
    // The CDN's internal name never verifies here; it is named, but decides nothing.
    if (c.verdict != ProbeVerdict::kNoDirectConnection) {
      EXPECT_THAT(view.outcome->proof->unverified_names,
                  ElementsAre(L"github.global.ssl.fastly.net"));
    }
  }
}

// While it probes, the view is told how many addresses: the list's three, the DNS answer, the
// current block's address.
TEST(UpdateProofTest, TellsTheViewHowManyAddressesItChecks) {
  FakePlatform fake;
  FakeUpdateView view{fake.journal};
  fake.hosts.content = "# GitHub Host Start\n140.82.113.4 github.com\n# GitHub Host End\n";
  fake.http.response = {200, kList};
  GithubDnsAnswers(fake, {"20.205.243.166"});
  UpdateHosts(testing::ServicesOf(fake), view);
  EXPECT_THAT(view.steps, ::testing::Contains(std::pair(UpdateStep::kProve, Text(L"5"))));
}

// A proof that fails for any other reason than a cancel costs the update nothing: the list is
// written as it came and the report numbers why the addresses were not checked, also for a
// fault that is no Failure.
TEST(UpdateProofTest, AFailedProofWritesTheListAsItIsAndSaysWhy) {
  const struct {
    const char* what;
    std::exception_ptr error;
    long number;
  } cases[] = {
      {"the system's failure", std::make_exception_ptr(Failure(8, "Not enough memory.")), 8},
      {"out of memory", std::make_exception_ptr(std::bad_alloc()), kOutOfMemory},
      {"a fault of the program", std::make_exception_ptr(std::logic_error("bug")),
       kInternalError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    FakeUpdateView view{fake.journal};
    fake.hosts.content = "127.0.0.1 localhost";
    fake.http.response = {200, kList};
    fake.dns.system_servers_error = c.error;
    UpdateHosts(testing::ServicesOf(fake), view);
    EXPECT_EQ(*fake.hosts.content, kAsListed);
    ASSERT_TRUE(view.outcome);
    EXPECT_FALSE(view.outcome->proof);
    EXPECT_EQ(view.outcome->proof_failure_number, c.number);
  }
}

// Closing the window while the probes hang ends the update cancelled, promptly, with the hosts
// file untouched.
TEST(UpdateProofTest, AStopWhileProbingCancelsTheUpdateBeforeTheWrite) {
  FakePlatform fake;
  FakeUpdateView view{fake.journal};
  fake.hosts.content = "127.0.0.1 localhost";
  fake.http.response = {200, kList};
  for (const wchar_t* host : {L"github.com", L"raw.githubusercontent.com"}) {
    fake.prober.Set(host, host[0] == L'g' ? L"140.82.112.3" : L"185.199.108.133",
                    FakeAddressProber::Hangs());
  }
  StopSource stop;
  auto update = std::async(std::launch::async, [&] {
    EXPECT_THAT([&] { UpdateHosts(testing::ServicesOf(fake), view, stop.Token()); },
                ThrowsFailure(kCancelled, ::testing::_));
  });
  // All three of the list's addresses are being probed (the CDN name's is refused at once).
  ASSERT_TRUE(fake.prober.WaitForProbes(3));
  stop.RequestStop();
  ASSERT_EQ(update.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  update.get();
  fake.prober.Release();
  // The given-up probes still run on the update's threads; the fake must outlive them.
  ASSERT_TRUE(fake.prober.WaitForReturns(3));
  EXPECT_EQ(*fake.hosts.content, "127.0.0.1 localhost");
  EXPECT_EQ(fake.hosts.writes + fake.backup.writes, 0);
  EXPECT_FALSE(view.outcome);
}

// The check only reads: where there is no hosts file, it makes none, and neither does the
// proof of an update given up before its write.
TEST(UpdateProofTest, NeitherTheCheckNorAGivenUpProofCreatesAMissingHostsFile) {
  {
    FakePlatform fake;
    FakeUpdateView view{fake.journal};
    CheckHostsFile(testing::ServicesOf(fake), view);
    EXPECT_FALSE(fake.hosts.content) << "the check created the hosts file";
    EXPECT_TRUE(view.check) << "the check showed no table";
  }
  {
    FakePlatform fake;
    FakeUpdateView view{fake.journal};
    fake.http.response = {200, kList};
    StopSource stop;
    // The proof reads the current block, then the stop comes before any probe.
    fake.dns.servers[L"223.5.5.5"].silent = true;
    auto update = std::async(std::launch::async, [&] {
      EXPECT_THAT([&] { UpdateHosts(testing::ServicesOf(fake), view, stop.Token()); },
                  ThrowsFailure(kCancelled, ::testing::_));
    });
    ASSERT_TRUE(fake.dns.WaitForWaiting(1));
    stop.RequestStop();
    ASSERT_EQ(update.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    update.get();
    ASSERT_TRUE(fake.dns.WaitUntilNoneWaits());
    EXPECT_FALSE(fake.hosts.content) << "the given-up update created the hosts file";
  }
}

}  // namespace
}  // namespace hostwick
