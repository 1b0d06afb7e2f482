// Runs in the world of schannel_address_prober_win_test.world.json (world_win_test.sh): each
// address a TLS server of one behaviour on port 443, the test CA trusted; 140.82.115.1-32
// serve, 140.82.116.1-16 are silent and nothing listens at 140.82.117.1-16, for the big batch.

#include <winsock2.h>
#include <windows.h>
#include <tlhelp32.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/address_prober.h"
#include "net/net_win.h"
#include "testing/process_threads_win.h"
#include "platform/failure_numbers.h"
#include "platform/stop.h"

namespace hostwick {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

class ProberTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Environment("HOSTWICK_TEST_CERTS").empty()) GTEST_SKIP() << "run by world_win_test.sh";
    prober_->WarmUp(milliseconds(2000), {});
  }

  // One batch of `requests`: each outcome, and when it came after the batch's start. Checks
  // that each probe was told of once.
  struct Ended {
    ProbeOutcome outcome;
    Clock::duration at{};
    int times = 0;
  };
  std::vector<Ended> ProbeAll(const std::vector<ProbeRequest>& requests, StopToken stop = {},
                              const std::function<void(std::size_t)>& also = {}) {
    std::vector<Ended> ended(requests.size());
    const auto started = Clock::now();
    prober_->ProbeAll(requests, stop, [&](std::size_t index, const ProbeOutcome& outcome) {
      ended.at(index).outcome = outcome;
      ended[index].at = Clock::now() - started;
      ++ended[index].times;
      if (also) also(index);
    });
    for (std::size_t i = 0; i < ended.size(); ++i) EXPECT_EQ(ended[i].times, 1) << i;
    return ended;
  }

  ProbeOutcome Probe(const wchar_t* address, const wchar_t* host = L"github.com",
                     milliseconds limit = milliseconds(2000), StopToken stop = {}) {
    return ProbeAll({ProbeRequest{host, *ParseIpAddress(address), limit}}, stop)[0].outcome;
  }

  std::unique_ptr<AddressProber> prober_ = MakeSchannelAddressProber();
};

struct FailingServer {
  const char* what;
  const wchar_t* address;
  const wchar_t* host;
  NetFault kind;
  long number;  // the system's own code for it
};

class FailingProbeTest : public ProberTest, public ::testing::WithParamInterface<FailingServer> {};

// Each way an address fails to prove itself, the kind the program then names, and the system's
// code that goes with it.
TEST_P(FailingProbeTest, EndsUnverifiedWithItsKind) {
  const auto started = Clock::now();
  const ProbeOutcome outcome = Probe(GetParam().address, GetParam().host);
  EXPECT_LT(Clock::now() - started, milliseconds(1500));
  EXPECT_FALSE(outcome.verified());
  EXPECT_EQ(outcome.failure, GetParam().kind);
  EXPECT_EQ(outcome.number, GetParam().number) << std::hex << outcome.number;
}

INSTANTIATE_TEST_SUITE_P(
    Servers, FailingProbeTest,
    ::testing::Values(
        FailingServer{"WrongName", L"140.82.112.4", L"github.com",
                      NetFault::kWrongName, static_cast<long>(CERT_E_CN_NO_MATCH)},
        // A good server of the GitHub names, asked for a name it has no certificate for: an
        // address that went to someone else.
        FailingServer{"AnotherHostsAddress", L"140.82.112.3", L"www.example.com",
                      NetFault::kWrongName, static_cast<long>(CERT_E_CN_NO_MATCH)},
        // Its leaf alone, from a CA that is not trusted: Wine's SSL policy passes this one,
        // only the chain's status tells.
        FailingServer{"UnknownCaLeafOnly", L"140.82.112.5", L"github.com",
                      NetFault::kUntrusted,
                      static_cast<long>(CERT_E_UNTRUSTEDROOT)},
        FailingServer{"Expired", L"140.82.112.6", L"github.com",
                      NetFault::kExpired, static_cast<long>(CERT_E_EXPIRED)},
        FailingServer{"SelfSigned", L"140.82.112.7", L"github.com",
                      NetFault::kUntrusted,
                      static_cast<long>(CERT_E_UNTRUSTEDROOT)},
        // Two that Wine's SSL policy passes and Windows refuses, refused by the program's own
        // checks: a certificate for *.com, and a chain through an intermediate for client
        // authentication only.
        FailingServer{"WildcardOfATopLevelDomain", L"140.82.112.8", L"github.com",
                      NetFault::kWrongName, static_cast<long>(CERT_E_CN_NO_MATCH)},
        FailingServer{"IntermediateForClientsOnly", L"140.82.112.9", L"github.com",
                      NetFault::kUntrusted,
                      static_cast<long>(CERT_E_UNTRUSTEDROOT)},
        // A wildcard inside the leftmost label (a*.github.com) stands for no name.
        FailingServer{"WildcardInsideALabel", L"140.82.112.10", L"api.github.com",
                      NetFault::kWrongName, static_cast<long>(CERT_E_CN_NO_MATCH)},
        // A leaf whose extended key usage names client authentication only.
        FailingServer{"LeafForClientsOnly", L"140.82.112.11", L"github.com",
                      NetFault::kUntrusted,
                      static_cast<long>(CERT_E_UNTRUSTEDROOT)},
        // CN=github.com, but the alternative names, which alone count, are other.example's.
        FailingServer{"NameOnlyInTheCommonName", L"140.82.112.12", L"github.com",
                      NetFault::kWrongName, static_cast<long>(CERT_E_CN_NO_MATCH)},
        // CN=github.com and no alternative names: browsers no longer read the common name.
        FailingServer{"NoAlternativeNames", L"140.82.112.13", L"github.com",
                      NetFault::kWrongName, static_cast<long>(CERT_E_CN_NO_MATCH)},
        FailingServer{"NothingListens", L"20.205.243.168", L"github.com",
                      NetFault::kRefused, WSAECONNREFUSED},
        FailingServer{"ResetsTheHello", L"140.82.114.3", L"github.com", NetFault::kReset,
                      WSAECONNRESET}),
    [](const auto& server) { return std::string(server.param.what); });

TEST_F(ProberTest, AGoodServerIsVerifiedWithItsHandshakeTime) {
  for (const wchar_t* address : {L"140.82.112.3", L"2606:50c0:8000::154"}) {
    const ProbeOutcome outcome = Probe(address, L"api.github.com");
    ASSERT_TRUE(outcome.verified()) << std::hex << outcome.number;
    EXPECT_LT(*outcome.handshake, milliseconds(1000));
  }
  // The name went as SNI: the server logged it.
  std::ifstream log(Environment("HOSTWICK_TEST_WORLD") + "\\world-connections.jsonl");
  const std::string logged(std::istreambuf_iterator<char>(log), {});
  EXPECT_THAT(logged, ::testing::HasSubstr(
                          R"("address": "140.82.112.3", "client": "140.82.112.3", )"
                          R"("behaviour": "serve", "sni": "api.github.com", "handshake": "done")"));
}

TEST_F(ProberTest, TheHandshakeTimeIncludesTheServersDelay) {
  const ProbeOutcome outcome = Probe(L"20.205.243.166");
  ASSERT_TRUE(outcome.verified()) << std::hex << outcome.number;
  EXPECT_GE(*outcome.handshake, milliseconds(300));
  EXPECT_LT(*outcome.handshake, milliseconds(1000));
}

TEST_F(ProberTest, ASilentServerTimesOutAtTheLimit) {
  const auto started = Clock::now();
  const ProbeOutcome outcome = Probe(L"140.82.113.3");
  const auto took = Clock::now() - started;
  EXPECT_EQ(outcome.failure, NetFault::kTimedOut);
  EXPECT_GE(took, milliseconds(1900));
  EXPECT_LT(took, milliseconds(2500));
}

TEST_F(ProberTest, AStopEndsAProbeOfASilentServerSoon) {
  StopSource stop;
  std::jthread stopper([&] {
    std::this_thread::sleep_for(milliseconds(200));
    stop.RequestStop();
  });
  const auto started = Clock::now();
  const ProbeOutcome outcome =
      Probe(L"140.82.113.3", L"github.com", milliseconds(2000), stop.Token());
  EXPECT_FALSE(outcome.verified());
  EXPECT_LT(Clock::now() - started, milliseconds(700));
}

TEST_F(ProberTest, ManyProbesAtOnceAfterTheWarmUpAllVerify) {
  constexpr int kProbes = 24;
  std::vector<ProbeRequest> requests;
  for (int i = 0; i < kProbes; ++i) {
    requests.push_back({L"github.com", *ParseIpAddress(i % 2 ? L"140.82.112.3"
                                                              : L"2606:50c0:8000::154")});
  }
  const auto started = Clock::now();
  const std::vector<Ended> ended = ProbeAll(requests);
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - started);
  for (const Ended& one : ended) {
    EXPECT_TRUE(one.outcome.verified()) << std::hex << one.outcome.number;
  }
  std::printf("%d probes at once: %lld ms\n", kProbes, static_cast<long long>(took.count()));
  EXPECT_LT(took, milliseconds(2000));
}

using hostwick::testing::ThreadsOfThisProcess;

// What a request of a mixed batch must end with.
struct Expected {
  const wchar_t* address_format;  // with %d for the address's last number
  int addresses;                  // how many of that behaviour the world has
  NetFault kind;                  // kOther for verified
  long number;
};

// Hundreds of probes in one batch over serving, silent and refusing servers, with the silent
// ones' limits spread: each outcome is its server's, each silent one ends at its own limit, and
// the process's threads stay few while the batch runs.
TEST_F(ProberTest, ABigMixedBatchGivesEachProbeItsOwnOutcomeOnFewThreads) {
  const Expected kinds[] = {
      {L"140.82.115.%d", 32, NetFault::kOther, 0},  // serve
      {L"140.82.115.%d", 32, NetFault::kOther, 0},
      {L"140.82.116.%d", 16, NetFault::kTimedOut, kWsaTimedOut},  // silent
      {L"140.82.117.%d", 16, NetFault::kRefused, kWsaConnectionRefused},  // nothing listens
  };
  constexpr int kRequests = 480;
  std::vector<ProbeRequest> requests;
  std::vector<const Expected*> expected;
  for (int i = 0; i < kRequests; ++i) {
    const Expected& kind = kinds[i % 4];
    wchar_t address[32];
    std::swprintf(address, 32, kind.address_format, 1 + (i / 4) % kind.addresses);
    // The silent ones' limits differ, so that each must end at its own; the others have room
    // to spare on a busy machine. The limits lie further apart than a loaded machine was seen
    // to make the loop late (up to 0.84 s with one busy loop per core and a build), so that one
    // ending at a later limit than its own is told from one ended late.
    const milliseconds limit = kind.kind == NetFault::kTimedOut
                                   ? milliseconds(1000 + 1500 * ((i / 4) % 3))
                                   : milliseconds(6000);
    requests.push_back({L"github.com", *ParseIpAddress(address), limit});
    expected.push_back(&kind);
  }
  // Counted by a sampler of the test's own while the batch runs, never from the loop's ends:
  // a count is a snapshot of the system's threads, which on a loaded machine took up to 0.8 s
  // and held every silent probe past its limit.
  const int alone = ThreadsOfThisProcess();
  ASSERT_GT(alone, 0);
  const int before = alone + 1;  // and the sampler
  std::atomic<bool> batch_over{false};
  int most = before;
  std::thread sampler([&] {
    while (!batch_over.load()) {
      most = std::max(most, ThreadsOfThisProcess());
      ::Sleep(10);
    }
  });
  const std::vector<Ended> ended = ProbeAll(requests);
  batch_over = true;
  sampler.join();
  for (int i = 0; i < kRequests; ++i) {
    const ProbeOutcome& outcome = ended[i].outcome;
    if (expected[i]->kind == NetFault::kOther) {
      EXPECT_TRUE(outcome.verified()) << i << ": " << std::hex << outcome.number;
      continue;
    }
    EXPECT_FALSE(outcome.verified()) << i;
    EXPECT_EQ(outcome.failure, expected[i]->kind) << i;
    EXPECT_EQ(outcome.number, expected[i]->number) << i;
    if (expected[i]->kind == NetFault::kTimedOut) {
      EXPECT_GE(ended[i].at, requests[i].limit) << i;
      EXPECT_LT(ended[i].at, requests[i].limit + milliseconds(1200)) << i;
    }
  }
  std::printf("%d probes in one batch: threads %d before, %d at most\n", kRequests, before, most);
  // The batch's own: its two workers, however many probes it has.
  EXPECT_LE(most, before + 2);
}

// Servers that send the same chain, asked for names it does and does not cover, and servers
// of other chains asked for the same name, all in one batch and each three times: every
// probe gets its own server's and its own name's verdict, however many came before it.
TEST_F(ProberTest, InOneBatchEachChainAndNameGetsItsOwnVerdict) {
  const struct {
    const wchar_t* address;
    const wchar_t* host;
    std::optional<NetFault> fault;  // none: verified
  } cases[] = {
      {L"140.82.112.3", L"github.com", std::nullopt},
      {L"140.82.112.3", L"www.example.com", NetFault::kWrongName},
      {L"140.82.112.3", L"api.github.com", std::nullopt},
      {L"140.82.112.4", L"github.com", NetFault::kWrongName},
      {L"140.82.112.5", L"github.com", NetFault::kUntrusted},
      {L"140.82.112.6", L"github.com", NetFault::kExpired},
      {L"140.82.112.8", L"github.com", NetFault::kWrongName},
  };
  std::vector<ProbeRequest> requests;
  for (int round = 0; round < 3; ++round) {
    for (const auto& c : cases) requests.push_back({c.host, *ParseIpAddress(c.address)});
  }
  const std::vector<Ended> ended = ProbeAll(requests);
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const auto& c = cases[i % std::size(cases)];
    if (!c.fault) {
      EXPECT_TRUE(ended[i].outcome.verified()) << i << ": " << std::hex << ended[i].outcome.number;
    } else {
      EXPECT_FALSE(ended[i].outcome.verified()) << i;
      EXPECT_EQ(ended[i].outcome.failure, *c.fault) << i;
    }
  }
}

TEST_F(ProberTest, EachRequestEndsAtItsOwnLimit) {
  const milliseconds limits[] = {milliseconds(300), milliseconds(700), milliseconds(1100)};
  std::vector<ProbeRequest> requests;
  for (const milliseconds limit : limits) requests.push_back({L"github.com",
                                                             *ParseIpAddress(L"140.82.113.3"),
                                                             limit});
  // One that serves, with the shortest limit of all, still verifies beside them.
  requests.push_back({L"github.com", *ParseIpAddress(L"140.82.112.3"), milliseconds(250)});
  const std::vector<Ended> ended = ProbeAll(requests);
  for (std::size_t i = 0; i < std::size(limits); ++i) {
    EXPECT_EQ(ended[i].outcome.failure, NetFault::kTimedOut) << i;
    EXPECT_GE(ended[i].at, limits[i]) << i;
    EXPECT_LT(ended[i].at, limits[i] + milliseconds(250)) << i;
  }
  EXPECT_TRUE(ended[3].outcome.verified()) << std::hex << ended[3].outcome.number;
}

// A stop requested once the serving half of a batch has ended ends the silent half at once,
// each as stopped, long before its limit.
TEST_F(ProberTest, AStopMidBatchEndsEveryProbeLeftAtOnce) {
  constexpr int kEach = 64;
  std::vector<ProbeRequest> requests;
  for (int i = 0; i < kEach; ++i) {
    wchar_t serving[32];
    std::swprintf(serving, 32, L"140.82.115.%d", 1 + i % 32);
    wchar_t silent[32];
    std::swprintf(silent, 32, L"140.82.116.%d", 1 + i % 16);
    requests.push_back({L"github.com", *ParseIpAddress(serving), milliseconds(10000)});
    requests.push_back({L"github.com", *ParseIpAddress(silent), milliseconds(10000)});
  }
  StopSource stop;
  int served = 0;
  Clock::time_point stopped_at;
  const std::vector<Ended> ended = ProbeAll(requests, stop.Token(), [&](std::size_t index) {
    if (index % 2 == 0 && ++served == kEach) {
      stopped_at = Clock::now();
      stop.RequestStop();
    }
  });
  const auto stopped_after = Clock::now() - stopped_at;
  ASSERT_EQ(served, kEach);
  for (int i = 0; i < kEach; ++i) {
    EXPECT_TRUE(ended[2 * i].outcome.verified()) << std::hex << ended[2 * i].outcome.number;
    EXPECT_EQ(ended[2 * i + 1].outcome.failure, NetFault::kStopped);
    EXPECT_EQ(ended[2 * i + 1].outcome.number, kNoAnswerInTime);
  }
  EXPECT_LT(stopped_after, milliseconds(200));
}

}  // namespace
}  // namespace hostwick
