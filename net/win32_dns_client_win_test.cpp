// Runs in the world of win32_dns_client_win_test.world.json (world_win_test.sh): the system's
// resolver at 192.168.53.1 and 223.5.5.5 answer github.com, 119.29.29.29 answers after decoys
// from the wrong id, address and port, 1.1.1.1 never answers, and 140.82.112.3 has no DNS
// server.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/dns_client.h"
#include "net/dns_message.h"
#include "net/net_win.h"
#include "platform/failure.h"
#include "platform/stop.h"
#include "testing/failure_matchers.h"

namespace hostwick {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Exercises a DnsClient against a scripted network: which servers it reports, which datagrams it
// accepts as answers, and when an exchange ends. The fixture builds one client and a pair of
// queries per test, for the A and the AAAA records of one name, and sends them through Exchange.
// Parsed then turns the raw answers into address texts that matchers can compare. The timing tests
// set their bounds well apart from the limit they pass, so that the elapsed time shows what ended
// the wait.
constexpr std::uint16_t kAId = 0x4a41, kAaaaId = 0x4a42;

class DnsClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test's body from running, though client_ and both_ have been built
    // by then.
    if (!std::getenv("HOSTWICK_TEST_CERTS")) GTEST_SKIP() << "run by world_win_test.sh";
  }

  // The addresses of each answer that answers one of the queries, as the core takes them.
  static std::vector<std::vector<Text>> Parsed(const std::vector<DnsResponse>& answers) {
    std::vector<std::vector<Text>> parsed;
    for (const DnsResponse& answer : answers) {
      // The two ids differ, so an answer is matched by id, name and type together. One that
      // matches neither query adds nothing, while a matching one without addresses still adds an
      // empty list.
      for (const auto& [id, type] : {std::pair{kAId, DnsType::kA}, {kAaaaId, DnsType::kAaaa}}) {
        if (!answer.Answers(id, L"github.com", type)) continue;
        std::vector<Text> texts;
        for (const IpAddress& address : answer.addresses()) texts.push_back(AddressText(address));
        parsed.push_back(texts);
      }
    }
    return parsed;
  }

  std::vector<DnsResponse> Exchange(const wchar_t* server, std::span<const DnsQuery> queries,
                                    milliseconds limit, StopToken stop = {}) {
    // The dereference needs `server` to be a valid address literal; a host name won't do.
    return client_->Exchange(*ParseIpAddress(server), queries, limit, stop);
  }

  std::unique_ptr<DnsClient> client_ = MakeWin32DnsClient();
  const std::vector<DnsQuery> both_ = {
      {kAId, L"github.com", DnsType::kA, BuildDnsQuery(kAId, L"github.com", DnsType::kA)},
      {kAaaaId, L"github.com", DnsType::kAaaa,
       BuildDnsQuery(kAaaaId, L"github.com", DnsType::kAaaa)}};
};

TEST_F(DnsClientTest, SystemServersAreResolvConfsUnderWine) {
  EXPECT_THAT(client_->SystemServers(), ElementsAre(*ParseIpAddress(L"192.168.53.1")));
}

TEST_F(DnsClientTest, BothQueriesAreAnsweredAsSoonAsBothAnswersArrive) {
  for (const wchar_t* server : {L"223.5.5.5", L"192.168.53.1"}) {
    const auto started = Clock::now();
    const std::vector<DnsResponse> answers = Exchange(server, both_, milliseconds(900));
    // Well under the 900 ms limit, so an exchange that sat out its limit after the second answer
    // would fail here.
    EXPECT_LT(Clock::now() - started, milliseconds(500)) << server;
    EXPECT_THAT(Parsed(answers),
                ::testing::UnorderedElementsAre(ElementsAre(L"140.82.112.3", L"20.205.243.166"),
                                                ElementsAre(L"2606:50c0:8000::154")))
        << server;
  }
}

TEST_F(DnsClientTest, DatagramsFromAnotherAddressPortOrIdDoNotTakeTheAnswersPlace) {
  // The count below is taken before Parsed filters anything, so Exchange itself has to drop the
  // decoys. Parsed could reject a wrong id but sees no sender's address or port.
  const std::vector<DnsResponse> answers =
      Exchange(L"119.29.29.29", std::span(both_).first(1), milliseconds(900));
  // Only the real answer, from the server's address and port with the query's id: none of
  // the decoys' 6.6.6.6.
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_THAT(Parsed(answers), ElementsAre(ElementsAre(L"140.82.112.3", L"20.205.243.166")));
}

TEST_F(DnsClientTest, ASilentServerEndsAtTheLimit) {
  const auto started = Clock::now();
  EXPECT_THAT(Exchange(L"1.1.1.1", both_, milliseconds(300)), IsEmpty());
  const auto took = Clock::now() - started;
  EXPECT_GE(took, milliseconds(290));
  EXPECT_LT(took, milliseconds(700));
}

TEST_F(DnsClientTest, AStopEndsTheWaitAtOnce) {
  StopSource stop;
  // Declared after `stop`, the thread is joined before the source it refers to is destroyed.
  std::jthread stopper([&] {
    std::this_thread::sleep_for(milliseconds(100));
    stop.RequestStop();
  });
  const auto started = Clock::now();
  EXPECT_THAT(Exchange(L"1.1.1.1", both_, milliseconds(5000), stop.Token()), IsEmpty());
  EXPECT_LT(Clock::now() - started, milliseconds(1000));
}

TEST_F(DnsClientTest, AnAddressWhereNobodyListensEndsBeforeTheLimit) {
  const auto started = Clock::now();
  EXPECT_THAT(Exchange(L"140.82.112.3", both_, milliseconds(3000)), IsEmpty());
  // An empty result alone would also fit a silent server; ending within 1000 of the 3000 ms tells
  // the two apart.
  EXPECT_LT(Clock::now() - started, milliseconds(1000));
}

TEST_F(DnsClientTest, EveryServerAskedAtOnceEndsByOneDeadline) {
  // The order matters: answers[i] belongs to servers[i], and the counts at the end are compared in
  // that order.
  std::vector<IpAddress> servers = client_->SystemServers();
  for (TextView server : kPublicDnsServers) servers.push_back(*ParseIpAddress(server));
  std::vector<std::vector<DnsResponse>> answers(servers.size());
  const auto started = Clock::now();
  {
    // Leaving this block joins the threads, so the answers are complete when read. Each thread
    // writes only its own slot of a vector sized beforehand, which needs no lock, and `i` is
    // copied because the loop goes on changing it.
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < servers.size(); ++i) {
      threads.emplace_back(
          [&, i] { answers[i] = client_->Exchange(servers[i], both_, milliseconds(1000), {}); });
    }
  }
  EXPECT_LT(Clock::now() - started, milliseconds(1300));
  std::vector<std::size_t> counts;
  for (const auto& of_server : answers) counts.push_back(Parsed(of_server).size());
  // The system's, 223.5.5.5 and 119.29.29.29 answer both; 1.1.1.1 is silent.
  EXPECT_THAT(counts, ElementsAre(2, 2, 2, 0));
}

}  // namespace
}  // namespace hostwick
