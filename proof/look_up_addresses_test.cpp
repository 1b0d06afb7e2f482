#include "proof/look_up_addresses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "net/dns_message.h"
#include "platform/failure.h"
#include "testing/fake_dns_client.h"
#include "testing/fake_platform.h"

namespace hostwick {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::FakeDnsClient;

std::vector<std::string> Texts(const std::vector<IpAddress>& addresses) {
  std::vector<std::string> texts;
  for (const IpAddress& address : addresses) texts.push_back(FormatIpAddress(address));
  return texts;
}

class LookUpAddressesTest : public ::testing::Test {
 protected:
  ~LookUpAddressesTest() override { dns.WaitUntilNoneWaits(); }

  DnsAnswers LookUp(std::vector<Text> names, const std::vector<Text>& servers) {
    return LookUpAddresses(dns, clock, random, work, names, Addresses(servers), 1000ms,
                           stop.Token());
  }

  static std::vector<IpAddress> Addresses(const std::vector<Text>& texts) {
    std::vector<IpAddress> addresses;
    for (const Text& text : texts) addresses.push_back(*ParseIpAddress(text));
    return addresses;
  }
  static std::vector<Text> ServerTexts(const std::vector<IpAddress>& addresses) {
    std::vector<Text> texts;
    for (const IpAddress& address : addresses) texts.push_back(AddressText(address));
    return texts;
  }

  FakeDnsClient dns;
  testing::FakeClock clock;
  testing::FakeRandom random{{0.1f, 0.1f, 0.7f, 0.3f}};  // the second id drawn equals the first
  StopSource stop;
  BackgroundWork work;  // last: it joins the exchanges before the client goes
};

TEST_F(LookUpAddressesTest, AsksTheSystemsServersThenThePublicOnesOnceAndAFewInAll) {
  dns.system_servers = {L"192.168.1.1", L"1.1.1.1"};
  EXPECT_THAT(ServerTexts(DnsServersToAsk(dns)), ElementsAre(L"192.168.1.1", L"1.1.1.1", L"223.5.5.5"));
  dns.system_servers = {L"223.5.5.5"};
  EXPECT_THAT(ServerTexts(DnsServersToAsk(dns)), ElementsAre(L"223.5.5.5", L"119.29.29.29", L"1.1.1.1"));
  dns.system_servers = {L"10.0.0.1", L"10.0.0.2", L"10.0.0.3", L"10.0.0.4"};
  EXPECT_THAT(ServerTexts(DnsServersToAsk(dns)), ElementsAre(L"10.0.0.1", L"10.0.0.2", L"223.5.5.5"));
}

TEST_F(LookUpAddressesTest, GathersEveryServersAnswersForEachName) {
  dns.servers[L"223.5.5.5"].records = {
      {"github.com", {"20.205.243.166", "2606:50c0:8000::154"}},
      {"api.github.com", {"20.205.243.168"}}};
  dns.servers[L"1.1.1.1"].records = {{"github.com", {"140.82.112.4", "20.205.243.166"}}};
  dns.servers[L"9.9.9.9"].fails = true;

  const DnsAnswers answers =
      LookUp({L"GitHub.com", L"api.github.com", L"nothing.github.com"},
             {L"223.5.5.5", L"1.1.1.1", L"9.9.9.9"});

  EXPECT_EQ(answers.size(), 2u);
  EXPECT_THAT(Texts(answers.at(L"github.com")),
              ElementsAre("20.205.243.166", "2606:50c0:8000::154", "140.82.112.4"));
  EXPECT_THAT(Texts(answers.at(L"api.github.com")), ElementsAre("20.205.243.168"));
  // Each exchange ends before the lookup does, so that what it got still counts.
  for (std::chrono::milliseconds limit : dns.limits()) EXPECT_LT(limit, 1000ms);
}

TEST_F(LookUpAddressesTest, TakesNothingFromForgedOrMalformedDatagrams) {
  // An answer to github.com's question with another id, one for another question under a
  // real id, and garbage.
  FakeDnsClient::Server forger;
  forger.records = {{"github.com", {"6.6.6.6"}}};
  // The id the lookup gives github.com's A question, from the first value FakeRandom draws.
  const auto real_id = static_cast<std::uint16_t>(0.1f * 65536.0f);
  const Bytes wrong_id = FakeDnsClient::AnswerTo(BuildDnsQuery(1, L"github.com", DnsType::kA), forger);
  forger.records = {{"github.com.evil", {"6.6.6.6"}}};
  const Bytes other_name =
      FakeDnsClient::AnswerTo(BuildDnsQuery(real_id, L"github.com.evil", DnsType::kA), forger);
  dns.servers[L"223.5.5.5"].extra = {wrong_id, other_name, Bytes("\x17", 1),
                                      Bytes(600, '\xC0')};
  const DnsAnswers answers = LookUp({L"github.com"}, {L"223.5.5.5"});
  EXPECT_TRUE(answers.empty());
}

TEST_F(LookUpAddressesTest, EndsAtItsLimitWithoutWaitingForASilentServer) {
  dns.servers[L"223.5.5.5"].records = {{"github.com", {"20.205.243.166"}}};
  dns.servers[L"119.29.29.29"].silent = true;
  auto lookup = std::async(std::launch::async, [&] {
    return LookUp({L"github.com"}, {L"223.5.5.5", L"119.29.29.29"});
  });
  ASSERT_TRUE(dns.WaitForWaiting(1));
  // The answering exchange has returned; its thread hands the answer over a moment later, which
  // on a busy machine may take a while: the lookup's time runs out only after that.
  ASSERT_TRUE(dns.WaitForAnswered(1));
  EXPECT_EQ(lookup.wait_for(200ms), std::future_status::timeout);
  clock.Advance(1000ms);
  ASSERT_EQ(lookup.wait_for(5s), std::future_status::ready);
  EXPECT_THAT(Texts(lookup.get().at(L"github.com")), ElementsAre("20.205.243.166"));
  // The silent exchange was told to stop.
  EXPECT_TRUE(dns.WaitUntilNoneWaits());
}

TEST_F(LookUpAddressesTest, ACancelEndsIt) {
  dns.servers[L"223.5.5.5"].silent = true;
  auto lookup = std::async(std::launch::async, [&] { return LookUp({L"github.com"}, {L"223.5.5.5"}); });
  ASSERT_TRUE(dns.WaitForWaiting(1));
  stop.RequestStop();
  ASSERT_EQ(lookup.wait_for(5s), std::future_status::ready);
  try {
    lookup.get();
    ADD_FAILURE() << "no Failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), kCancelled);
  }
  EXPECT_TRUE(dns.WaitUntilNoneWaits());
}

}  // namespace
}  // namespace hostwick
