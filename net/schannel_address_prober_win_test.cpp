// Runs in the world of schannel_address_prober_win_test.world.json (world_win_test.sh): each
// address a TLS server of one behaviour on port 443, the test CA trusted.

#include <winsock2.h>
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/address_prober.h"
#include "net/net_win.h"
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

  ProbeOutcome Probe(const wchar_t* address, const wchar_t* host = L"github.com",
                     milliseconds limit = milliseconds(2000), StopToken stop = {}) {
    return prober_->Probe(ProbeRequest{host, *ParseIpAddress(address), limit, stop});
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
  std::vector<ProbeOutcome> outcomes(kProbes);
  const auto started = Clock::now();
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < kProbes; ++i) {
      threads.emplace_back([&, i] {
        outcomes[i] = Probe(i % 2 ? L"140.82.112.3" : L"2606:50c0:8000::154");
      });
    }
  }
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - started);
  for (const ProbeOutcome& outcome : outcomes) {
    EXPECT_TRUE(outcome.verified()) << std::hex << outcome.number;
  }
  std::printf("%d probes at once: %lld ms\n", kProbes, static_cast<long long>(took.count()));
  EXPECT_LT(took, milliseconds(2000));
}

}  // namespace
}  // namespace hostwick
