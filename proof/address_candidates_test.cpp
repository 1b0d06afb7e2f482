/*
 * Checks the candidate schedule, the per-name share and the probing order on small texts, without
 * any network. The schedule cases run hosts lines through both building steps as an update would,
 * with a map standing for DNS, and compare labelled strings, so that a wrong source fails as well
 * as a wrong address or order.
 */
#include "proof/address_candidates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/hosts_lines.h"

namespace hostwick {
namespace {

using ::testing::ElementsAre;

// The parse result is dereferenced unchecked, so pass only text that is a valid address.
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

// Every candidate of one name, before DNS and after it.
std::vector<std::string> Scheduled(TextView list, TextView block, const DnsAnswers& dns,
                                   std::size_t per_name = kMaxCandidatesPerName) {
  const NamedAddresses listed = NamedAddressesOf(HostsLines::Read(list));
  // The same `per_name` goes to both steps, so the places left free here are the ones filled
  // below.
  std::vector<NameCandidates> all =
      CandidatesBeforeDns(listed, NamedAddressesOf(HostsLines::Read(block)), per_name);
  // Only the first name of `list` is followed, so the list must give at least one; the key in
  // `dns` has to be in lower case to be found.
  const auto answered = dns.find(all[0].name);
  AddCandidatesAfterDns(all[0], listed.addresses[0],
                        answered == dns.end() ? nullptr : &answered->second, per_name);
  return Addresses(all[0]);
}

TEST(ScheduleCandidates, ByWorthNotByPlaceInTheList) {
  // The second line's capitals and the repeated first address check that lines are merged under
  // one name and that a repeat adds nothing.
  const Text three = L"140.82.112.3 github.com\n140.82.112.9 GITHUB.com\n140.82.112.3 github.com\n"
                     L"140.82.112.10 github.com\n";
  Text hundreds;
  for (int i = 1; i <= 200; ++i) hundreds += L"1.2." + std::to_wstring(i / 100) + L"." + std::to_wstring(i % 100) + L" github.com\n";
  const struct {
    const char* what;
    Text list;
    const wchar_t* block;
    DnsAnswers dns;
    std::vector<std::string> scheduled;
    std::size_t per_name = kMaxCandidatesPerName;
  } cases[] = {
      {"the list's first, the block's, DNS's, then the list's others; each address once",
       three, L"20.205.243.166 github.com\n10.0.0.1 github.com\n",
       {{L"github.com", {Ip("20.205.243.166"), Ip("140.82.112.4"), Ip("127.0.0.1"),
                         Ip("2606:50c0:8000::154"), Ip("140.82.112.5")}}},
       {"list 140.82.112.3", "block 20.205.243.166", "dns 140.82.112.4",
        "dns 2606:50c0:8000::154", "list 140.82.112.9", "list 140.82.112.10"}},
      {"hundreds of lines for a name leave the block and DNS their places",
       hundreds, L"20.205.243.166 github.com\n2606:50c0:8000::154 github.com\n",
       {{L"github.com", {Ip("140.82.112.4")}}},
       {"list 1.2.0.1", "block 20.205.243.166", "block 2606:50c0:8000::154", "dns 140.82.112.4",
        "list 1.2.0.2", "list 1.2.0.3"}},
      {"DNS silent: its places go to the list's next lines",
       hundreds, L"", {},
       {"list 1.2.0.1", "list 1.2.0.2", "list 1.2.0.3", "list 1.2.0.4", "list 1.2.0.5",
        "list 1.2.0.6"}},
      {"a block beyond two addresses and answers beyond two give two each",
       L"1.0.0.1 github.com\n",
       L"20.0.0.1 github.com\n20.0.0.2 github.com\n20.0.0.3 github.com\n",
       {{L"github.com", {Ip("30.0.0.1"), Ip("30.0.0.2"), Ip("30.0.0.3")}}},
       {"list 1.0.0.1", "block 20.0.0.1", "block 20.0.0.2", "dns 30.0.0.1", "dns 30.0.0.2"}},
      {"a long list's share: the first, the block's and DNS's still come",
       hundreds, L"20.205.243.166 github.com\n", {{L"github.com", {Ip("140.82.112.4")}}},
       {"list 1.2.0.1", "block 20.205.243.166", "dns 140.82.112.4"}, 3},
  };
  for (const auto& test : cases) {
    EXPECT_THAT(Scheduled(test.list, test.block, test.dns, test.per_name),
                ::testing::ElementsAreArray(test.scheduled))
        << test.what;
  }
}

TEST(ScheduleCandidates, ALongListGetsFewerPerNameButNeverLessThanTheFirstAndDns) {
  // 1024 / 142 is 7, cut to the ceiling of 6.
  EXPECT_EQ(CandidatesPerName(142), kMaxCandidatesPerName);  // the longest published list
  // Exactly 4, between floor and ceiling, so here the division itself decides.
  EXPECT_EQ(CandidatesPerName(256), kMaxProbesPerStep / 256);
  EXPECT_LE(CandidatesPerName(256) * 256, kMaxProbesPerStep);
  // The division gives 0, and the floor raises it to 3.
  EXPECT_EQ(CandidatesPerName(100000), 1 + kMaxDnsCandidates);
}

TEST(ScheduleCandidates, NamesTakeTurnsPageNamesFirst) {
  // One candidate serves everywhere, because InTurns looks at how many there are and not at what
  // they hold.
  const Candidate c{Ip("1.1.1.1"), CandidateSource::kList};
  // Name 0 has many candidates; name 2 (first in the order) and name 1 a few.
  const std::vector<std::vector<Candidate>> added = {{c, c, c, c}, {c}, {c, c}};
  const std::vector<std::size_t> order = {2, 0, 1};
  std::vector<std::pair<std::size_t, std::size_t>> turns;
  // Turned into pairs, which can be compared with == and printed on failure.
  for (const CandidateAt& at : InTurns(added, order)) turns.emplace_back(at.name, at.candidate);
  using P = std::pair<std::size_t, std::size_t>;
  // Turn 0 serves all three names in order, turn 1 passes over name 1, and turns 2 and 3 have only
  // name 0 left.
  EXPECT_THAT(turns, ElementsAre(P{2, 0}, P{0, 0}, P{1, 0}, P{2, 1}, P{0, 1}, P{0, 2}, P{0, 3}));
}

}  // namespace
}  // namespace hostwick
