#include "proof/address_candidates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/hosts_text.h"

namespace hostwick {
namespace {

using ::testing::ElementsAre;

IpAddress Ip(const char* text) { return *ParseIpAddress(text); }

std::vector<std::string> Addresses(const NameCandidates& entry) {
  std::vector<std::string> texts;
  for (const Candidate& candidate : entry.candidates) {
    const char* source = candidate.source == CandidateSource::kList           ? "list "
                         : candidate.source == CandidateSource::kCurrentBlock ? "block "
                                                                              : "dns ";
    texts.push_back(source + FormatIpAddress(candidate.address));
  }
  return texts;
}

TEST(CollectCandidates, TakesEveryPairOfTheListThenTheBlocksAndPublicDnsAddressesOnce) {
  const Text list =
      L"# GitHub Host Start\r\n"
      L"140.82.112.3 github.com\r\n"
      L"185.199.108.133 raw.githubusercontent.com avatars.githubusercontent.com\r\n"
      L"140.82.112.9 GITHUB.com\r\n"  // a later line for a name: a candidate too
      L"140.82.112.3 github.com\r\n"  // the same pair again: once
      L"# GitHub Host End\r\n";
  const Text block =
      L"\r\n20.205.243.166 github.com\r\n"
      L"10.0.0.1 raw.githubusercontent.com\r\n"  // not public: never a candidate
      L"2606:50c0:8000::154 github.com\r\n"      // every line of the block counts too
      L"185.199.108.133 avatars.githubusercontent.com\r\n";
  const DnsAnswers dns{
      {L"github.com", {Ip("20.205.243.166"), Ip("140.82.112.4"), Ip("127.0.0.1"),
                       Ip("2606:50c0:8000::154")}},
      {L"raw.githubusercontent.com", {Ip("0.0.0.0"), Ip("185.199.108.133")}},
      {L"elsewhere.example", {Ip("1.1.1.1")}},
      // More answers than are worth probing: the first few new ones count.
      {L"avatars.githubusercontent.com",
       {Ip("185.199.108.133"), Ip("185.199.109.133"), Ip("185.199.110.133"),
        Ip("185.199.111.133"), Ip("185.199.111.133"), Ip("185.199.112.133"), Ip("185.199.113.133")}},
  };

  const std::vector<NameCandidates> all =
      CollectCandidates(ReadNamedAddresses(list), ReadNamedAddresses(block), dns);

  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].name, L"github.com");
  EXPECT_THAT(Addresses(all[0]),
              ElementsAre("list 140.82.112.3", "list 140.82.112.9", "block 20.205.243.166",
                          "block 2606:50c0:8000::154", "dns 140.82.112.4"));
  EXPECT_EQ(all[1].name, L"raw.githubusercontent.com");
  EXPECT_THAT(Addresses(all[1]), ElementsAre("list 185.199.108.133"));
  EXPECT_EQ(all[2].name, L"avatars.githubusercontent.com");
  EXPECT_THAT(Addresses(all[2]),
              ElementsAre("list 185.199.108.133", "dns 185.199.109.133", "dns 185.199.110.133",
                          "dns 185.199.111.133", "dns 185.199.112.133"));
}

}  // namespace
}  // namespace hostwick
