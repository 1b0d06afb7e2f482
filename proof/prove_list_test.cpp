#include "proof/prove_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>

#include "net/ip_address.h"
#include "platform/failure.h"
#include "testing/fake_address_prober.h"
#include "testing/fake_dns_client.h"
#include "testing/fake_platform.h"

namespace hostwick {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::FakeAddressProber;

constexpr const wchar_t* kList =
    L"# GitHub Host Start\r\n"
    L"140.82.112.3 github.com\r\n"
    L"140.82.112.6 api.github.com # api\r\n"
    L"185.199.108.133 raw.githubusercontent.com\r\n"
    L"# GitHub Host End\r\n";

class ProveListTest : public ::testing::Test {
 protected:
  ~ProveListTest() override {
    prober.Release();
    prober.WaitForReturns(prober.probes());
  }

  ProvenList Prove(TextView current_block = {}) {
    return ProveList(services, HostsLines::Read(kList), HostsLines::Read(current_block),
                     ProofPolicy{}, stop.Token());
  }

  FakeAddressProber prober;
  testing::FakeDnsClient dns;
  testing::FakeClock clock;
  testing::FakeRandom random;
  BackgroundWork work;  // ends before the fakes its probes and exchanges use
  ProofServices services{prober, dns, clock, random, work};
  StopSource stop;
};

TEST_F(ProveListTest, PinsAVerifiedDnsAddressWhenTheListsIsDead) {
  dns.servers[L"223.5.5.5"].records = {{"github.com", {"20.205.243.166"}}};
  prober.Set(L"github.com", L"140.82.112.3", FakeAddressProber::Failed(NetFault::kTimedOut));
  prober.Set(L"github.com", L"20.205.243.166", FakeAddressProber::Verified(95));
  prober.Set(L"api.github.com", L"140.82.112.6", FakeAddressProber::Verified(90));
  prober.Set(L"raw.githubusercontent.com", L"185.199.108.133", FakeAddressProber::Verified(40));

  const ProvenList proven = Prove();

  EXPECT_EQ(proven.list,
            L"# GitHub Host Start\r\n"
            L"20.205.243.166 github.com\r\n"
            L"140.82.112.6 api.github.com # api\r\n"
            L"185.199.108.133 raw.githubusercontent.com\r\n"
            L"# GitHub Host End\r\n");
  EXPECT_EQ(proven.summary.verdict, ProbeVerdict::kPagesVerified);
  EXPECT_EQ(proven.summary.replaced, 1u);
  EXPECT_EQ(proven.summary.addresses, 4u);
}

TEST_F(ProveListTest, PinsTheFasterOfTwoVerifiedAndNeverAWrongCertificate) {
  // The current block's address is 400 ms faster; DNS's is faster still but serves another
  // name's certificate.
  dns.servers[L"1.1.1.1"].records = {{"api.github.com", {"20.205.243.200"}}};
  prober.Set(L"github.com", L"140.82.112.3", FakeAddressProber::Verified(30));
  prober.Set(L"api.github.com", L"140.82.112.6", FakeAddressProber::Verified(500));
  prober.Set(L"api.github.com", L"20.205.243.168", FakeAddressProber::Verified(100));
  prober.Set(L"api.github.com", L"20.205.243.200",
             FakeAddressProber::Failed(NetFault::kWrongName, 0x800B010F));
  prober.Set(L"raw.githubusercontent.com", L"185.199.108.133", FakeAddressProber::Verified(40));

  const ProvenList proven = Prove(L"\r\n20.205.243.168 api.github.com\r\n");

  EXPECT_EQ(proven.list,
            L"# GitHub Host Start\r\n"
            L"140.82.112.3 github.com\r\n"
            L"20.205.243.168 api.github.com # api\r\n"
            L"185.199.108.133 raw.githubusercontent.com\r\n"
            L"# GitHub Host End\r\n");
  EXPECT_EQ(proven.summary.verdict, ProbeVerdict::kPagesVerified);
}

TEST_F(ProveListTest, WritesTheListAsItIsWhenNothingVerifies) {
  dns.servers[L"223.5.5.5"].records = {{"github.com", {"20.205.243.166"}}};
  // Unset probes are refused.
  const ProvenList proven = Prove();
  EXPECT_EQ(proven.list, kList);
  EXPECT_EQ(proven.summary.verdict, ProbeVerdict::kNoDirectConnection);
  EXPECT_THAT(proven.summary.failed_page_names,
              ElementsAre(L"github.com", L"raw.githubusercontent.com", L"api.github.com"));
}

TEST_F(ProveListTest, NamesThePageNameThatFailed) {
  prober.Set(L"github.com", L"140.82.112.3", FakeAddressProber::Verified(30));
  prober.Set(L"raw.githubusercontent.com", L"185.199.108.133", FakeAddressProber::Verified(40));
  const ProvenList proven = Prove();
  EXPECT_EQ(proven.list, kList);
  EXPECT_EQ(proven.summary.verdict, ProbeVerdict::kPageNamesFailed);
  EXPECT_THAT(proven.summary.failed_page_names, ElementsAre(L"api.github.com"));
}

TEST_F(ProveListTest, KeepsTheWholeProofWithinTheStepsLimit) {
  // DNS takes its whole second; the probes then get the two seconds left.
  dns.servers[L"223.5.5.5"].silent = true;
  prober.Set(L"github.com", L"140.82.112.3", FakeAddressProber::Hangs(/*deaf=*/true));
  auto proof = std::async(std::launch::async, [&] { return Prove(); });
  ASSERT_TRUE(dns.WaitForWaiting(1));
  clock.Advance(1000ms);
  ASSERT_TRUE(prober.WaitForProbes(1));
  clock.Advance(1999ms);
  EXPECT_EQ(proof.wait_for(50ms), std::future_status::timeout);
  clock.Advance(1ms);
  ASSERT_EQ(proof.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(proof.get().names.front().candidates.front().outcome.failure, NetFault::kTimedOut);
  dns.WaitUntilNoneWaits();
}

// The list of a mirror that gives github.com a sound address, an IPv6 line, someone else's
// server, and another name's verified address.
TEST_F(ProveListTest, ProvesEveryPairAndWritesANameOnlyOnVerifiedAddresses) {
  const Text list =
      L"# GitHub Host Start\r\n"
      L"140.82.112.3 github.com\r\n"
      L"2600:3c01::f03c:91ff:fe18:bb2f github.com\r\n"
      L"45.33.32.156 github.com\r\n"
      L"20.205.243.168 api.github.com github.com\r\n"
      L"# GitHub Host End\r\n";
  prober.Set(L"github.com", L"140.82.112.3", FakeAddressProber::Verified(40));
  prober.Set(L"github.com", L"2600:3c01::f03c:91ff:fe18:bb2f",
             FakeAddressProber::Failed(NetFault::kTimedOut));
  prober.Set(L"github.com", L"45.33.32.156",
             FakeAddressProber::Failed(NetFault::kWrongName, 0x800B010F));
  prober.Set(L"github.com", L"20.205.243.168",
             FakeAddressProber::Failed(NetFault::kWrongName, 0x800B010F));
  prober.Set(L"api.github.com", L"20.205.243.168", FakeAddressProber::Verified(30));

  const ProvenList proven =
      ProveList(services, HostsLines::Read(list), {}, ProofPolicy{}, stop.Token());

  EXPECT_EQ(proven.list,
            L"# GitHub Host Start\r\n"
            L"140.82.112.3 github.com\r\n"
            L"20.205.243.168 api.github.com\r\n"
            L"# GitHub Host End\r\n");
  std::vector<std::pair<Text, std::string>> probed;
  for (const ProbeRequest& request : prober.requests()) {
    probed.emplace_back(request.host, FormatIpAddress(request.address));
  }
  EXPECT_THAT(probed, ::testing::IsSupersetOf(
                          {std::pair<Text, std::string>(L"github.com", "140.82.112.3"),
                           {L"github.com", "2600:3c01::f03c:91ff:fe18:bb2f"},
                           {L"github.com", "45.33.32.156"},
                           {L"github.com", "20.205.243.168"},
                           {L"api.github.com", "20.205.243.168"}}));
  EXPECT_EQ(proven.summary.verdict, ProbeVerdict::kPagesVerified);
}

TEST_F(ProveListTest, AsksAndProbesThePageNamesFirstThenTheRestInListOrder) {
  const Text list =
      L"# GitHub Host Start\r\n"
      L"140.82.114.4 collector.github.com\r\n"
      L"140.82.112.6 api.github.com\r\n"
      L"140.82.112.4 gist.github.com\r\n"
      L"140.82.112.3 github.com\r\n"
      L"# GitHub Host End\r\n";
  const ProvenList proven =
      ProveList(services, HostsLines::Read(list), {}, ProofPolicy{}, stop.Token());

  // DNS is asked about the page names first, each for A and AAAA, at every server.
  const std::vector<std::vector<std::string>> questions = dns.questions();
  ASSERT_FALSE(questions.empty());
  for (const std::vector<std::string>& asked : questions) {
    EXPECT_THAT(asked, ElementsAre("api.github.com", "api.github.com", "github.com", "github.com",
                                   "collector.github.com", "collector.github.com",
                                   "gist.github.com", "gist.github.com"));
  }
  std::vector<Text> probed;
  for (const ProbeRequest& request : prober.requests()) probed.push_back(request.host);
  EXPECT_THAT(probed, ElementsAre(L"api.github.com", L"github.com",
                                  L"collector.github.com", L"gist.github.com"));
  // The results stay in the list's order.
  std::vector<Text> names;
  for (const NameResult& result : proven.names) names.push_back(result.name);
  EXPECT_THAT(names, ElementsAre(L"collector.github.com", L"api.github.com", L"gist.github.com",
                                 L"github.com"));
}

// The re-proof asks DNS about the page names alone: only they decide it.
TEST_F(ProveListTest, AsksDnsAboutThePageNamesAloneWhenToldTo) {
  const Text block = L"\r\n140.82.114.4 collector.github.com\r\n140.82.112.3 github.com\r\n";
  ProofPolicy policy;
  policy.dns_for_page_names_only = true;
  ProbeNames(services, HostsLines::Read(block), {}, policy, stop.Token());
  const std::vector<std::vector<std::string>> questions = dns.questions();
  ASSERT_FALSE(questions.empty());
  for (const std::vector<std::string>& asked : questions) {
    EXPECT_THAT(asked, ElementsAre("github.com", "github.com"));
  }
}

// `count` lines giving `name` addresses of 6.6.x.y, which never answer.
Text SilentLines(const wchar_t* name, int count) {
  Text lines;
  for (int i = 0; i < count; ++i) {
    lines += L"6.6." + std::to_wstring(i / 200) + L"." + std::to_wstring(i % 200 + 1) + L" " + name + L"\r\n";
  }
  return lines;
}

// Lists a mirror's owner could serve to starve the proof (DNS and the network honest): however
// many lines a name has, the block's pin and DNS's answer get their probes, and no line that
// was never probed is written.
TEST_F(ProveListTest, AListCannotStarveAnyCandidateOfItsProbe) {
  const struct {
    const char* what;
    Text list;
    const wchar_t* block;
    Text written;
  } cases[] = {
      {"256 silent lines for github.com, DNS sound: DNS's address, no line of theirs",
       L"# GitHub Host Start\r\n" + SilentLines(L"github.com", 256) + L"# GitHub Host End\r\n",
       L"", L"# GitHub Host Start\r\n20.205.243.166 github.com\r\n# GitHub Host End\r\n"},
      {"a verified pin, then 256 silent lines: the pin stays",
       L"# GitHub Host Start\r\n" + SilentLines(L"github.com", 256) + L"# GitHub Host End\r\n",
       L"\r\n140.82.112.3 github.com\r\n",
       L"# GitHub Host Start\r\n140.82.112.3 github.com\r\n# GitHub Host End\r\n"},
      {"13 names on silent lines, then two on a refusing server: each on DNS's address",
       L"# GitHub Host Start\r\n140.82.112.3 github.com\r\n" +
           SilentLines(L"gist.github.com", 2) + SilentLines(L"codeload.github.com", 2) +
           SilentLines(L"objects.githubusercontent.com", 2) +
           L"6.7.8.9 objects.githubusercontent.com codeload.github.com\r\n"
           L"# GitHub Host End\r\n",
       L"",
       // gist.github.com had every candidate tried and none verified: kept as it was.
       L"# GitHub Host Start\r\n140.82.112.3 github.com\r\n"
       L"6.6.0.1 gist.github.com\r\n6.6.0.2 gist.github.com\r\n"
       L"140.82.121.9 codeload.github.com\r\n"
       L"185.199.108.133 objects.githubusercontent.com\r\n"
       L"# GitHub Host End\r\n"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    testing::FakeDnsClient honest;
    honest.servers[L"223.5.5.5"].records = {
        {"github.com", {"20.205.243.166"}},
        {"codeload.github.com", {"140.82.121.9"}},
        {"objects.githubusercontent.com", {"185.199.108.133"}}};
    FakeAddressProber network;
    network.Set(L"github.com", L"20.205.243.166", FakeAddressProber::Verified(60));
    network.Set(L"github.com", L"140.82.112.3", FakeAddressProber::Verified(50));
    network.Set(L"codeload.github.com", L"140.82.121.9", FakeAddressProber::Verified(50));
    network.Set(L"objects.githubusercontent.com", L"185.199.108.133",
                FakeAddressProber::Verified(50));
    for (int i = 0; i < 256; ++i) {
      const Text silent = L"6.6." + std::to_wstring(i / 200) + L"." + std::to_wstring(i % 200 + 1);
      for (const wchar_t* name : {L"github.com", L"gist.github.com", L"codeload.github.com",
                                  L"objects.githubusercontent.com"}) {
        network.Set(name, silent, FakeAddressProber::Failed(NetFault::kTimedOut));
      }
    }
    BackgroundWork own_work;
    const ProvenList proven =
        ProveList(ProofServices{network, honest, clock, random, own_work},
                  HostsLines::Read(test.list), HostsLines::Read(test.block), ProofPolicy{},
                  stop.Token());
    EXPECT_EQ(proven.list, test.written);
    // Nothing but the candidates worth probing was probed: a handful per name.
    EXPECT_LE(network.probes(), 4 * static_cast<int>(kMaxCandidatesPerName));
  }
}

// The proof's own time runs out before the probes start: nothing was tried, so nothing is said
// to have failed, no line that was never probed is written, and a name the block pins keeps it.
TEST_F(ProveListTest, WhatWasNeverProbedIsNeverWrittenNorCalledUnreachable) {
  prober.hang_warm_up = true;
  ProofPolicy policy;
  policy.probes.probe_limit = policy.probes.step_limit;  // the warm-up may take the whole step
  auto proof = std::async(std::launch::async, [&] {
    return ProveList(services, HostsLines::Read(kList),
                     HostsLines::Read(L"\r\n20.205.243.166 github.com\r\n"), policy, stop.Token());
  });
  ASSERT_TRUE(prober.WaitForWarmUps(1));
  clock.Advance(policy.probes.step_limit);
  ASSERT_EQ(proof.wait_for(5s), std::future_status::ready);
  const ProvenList proven = proof.get();
  EXPECT_EQ(proven.list,
            L"# GitHub Host Start\r\n"
            L"20.205.243.166 github.com\r\n"
            L"# GitHub Host End\r\n");
  EXPECT_EQ(proven.summary.verdict, ProbeVerdict::kPageNamesFailed);
  EXPECT_EQ(proven.summary.addresses, 0u);
  EXPECT_EQ(prober.probes(), 0);
}

}  // namespace
}  // namespace hostwick
