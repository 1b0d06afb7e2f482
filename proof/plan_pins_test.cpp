/*
 * Runs each table case from list text to written text through the real parsing, choosing and
 * writing code, with scripted probe outcomes in place of the network. `Proven` is the whole path:
 * it reads the list, gathers each name's candidates from list, block and DNS, gives each one its
 * scripted outcome, lets `Choose` decide per name, then plans the pins and writes them. The single
 * test feeds it lists and compares the whole text that comes back, so line order, comments and
 * line breaks are checked along with the addresses.
 */
#include "proof/plan_pins.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "proof/address_candidates.h"
#include "proof/pin_addresses.h"

namespace hostwick {
namespace {

using std::chrono::milliseconds;

// What one probe of one (name, address) pair found: a handshake in `ms`, a failure, or that the
// step never came to it.
struct Probe {
  // Compared with the candidate's name as it stands, so a case has to spell it in the form the
  // parsed list yields.
  const wchar_t* name;
  const char* address;
  long ms = -1;  // verified when not negative
  // Read only when `ms` is negative; a verified probe leaves it at this default.
  NetFault failure = NetFault::kTimedOut;
  // Separate from the outcome: a pair that was tried and failed and one that was never reached
  // both lack a handshake, yet the cases expect different text for them.
  bool probed = true;
};

// Zero would count as verified too, since the sign of `ms` alone decides.
Probe Ok(const wchar_t* name, const char* address, long ms) { return {name, address, ms}; }
// The -1 is what makes `Proven` build an outcome without a handshake, and `kind` then tells a
// foreign certificate from a plain network failure.
Probe Bad(const wchar_t* name, const char* address, NetFault kind) {
  return {name, address, -1, kind};
}
// The final false sets this apart from `Bad`; the fault is only a filler for a probe that never
// ran.
Probe Untried(const wchar_t* name, const char* address) {
  return {name, address, -1, NetFault::kOther, false};
}

// `list` proven as the update proves it, with the hosts file's `block` and `dns` offering more
// candidates and each probe ending as `probes` say (an unnamed one times out); the text it
// writes.
Text Proven(TextView list, const std::vector<Probe>& probes, const DnsAnswers& dns = {},
            TextView block = {}) {
  // These same parsed lines serve the candidates, the plan and the writing, so the plan is applied
  // to the very lines it was made for.
  const HostsLines lines = HostsLines::Read(list);
  const NamedAddresses listed = NamedAddressesOf(lines);
  const std::size_t per_name = CandidatesPerName(listed.names.size());
  // The block's addresses join here, before any DNS answer is looked at.
  std::vector<NameCandidates> all =
      CandidatesBeforeDns(listed, NamedAddressesOf(HostsLines::Read(block)), per_name);
  std::vector<NameResult> results;
  // One index walks both `all` and `listed.addresses`, which holds only while the candidates come
  // back one entry per listed name, in the list's order.
  for (std::size_t i = 0; i < all.size(); ++i) {
    NameCandidates& entry = all[i];
    // A name without a DNS answer is passed on as a null pointer, which is not the same as an
    // answer with no addresses.
    const auto answered = dns.find(entry.name);
    AddCandidatesAfterDns(entry, listed.addresses[i],
                          answered == dns.end() ? nullptr : &answered->second, per_name);
    // Both optionals start empty, because nothing is decided until `Choose` has seen the finished
    // candidate list.
    NameResult result{entry.name, {}, std::nullopt, std::nullopt};
    for (const Candidate& candidate : entry.candidates) {
      ProbedCandidate probed{candidate, ProbeOutcome{std::nullopt, NetFault::kTimedOut, 1}, true};
      for (const Probe& probe : probes) {
        // Addresses are compared parsed, so two spellings of one IPv6 address match. An entry that
        // matches no candidate is passed over silently, and if two match, the later one wins.
        if (probe.name != entry.name || *ParseIpAddress(probe.address) != candidate.address) continue;
        // The success form carries only the handshake time; the failure form carries the fault and
        // an arbitrary number 1.
        probed.outcome = probe.ms >= 0 ? ProbeOutcome{milliseconds(probe.ms)}
                                       : ProbeOutcome{std::nullopt, probe.failure, 1};
        probed.probed = probe.probed;
      }
      result.candidates.push_back(probed);
    }
    // Has to follow the loop over the candidates and precede `PlanPins`, which is given only the
    // lines and these results.
    Choose(result);
    results.push_back(std::move(result));
  }
  return PinAddresses(lines, PlanPins(lines, results));
}

// `text` must be a valid address: the parsed optional is dereferenced without a check.
IpAddress Ip(const char* text) { return *ParseIpAddress(text); }

// Times matter only when the gap is clear: at 50 ms against 48 ms the first line keeps the name,
// at 200 ms against 60 ms the later one takes it. IPv4 and IPv6 are judged apart, so one verified
// line of each may stay. When nothing verifies, lines are dropped for a foreign certificate, for
// never having been probed, or for repeating a pair, but not for a timeout, a reset or a refusal.
TEST(PlanPins, EveryLineOfANameIsProvenOrLosesTheName) {
  using K = NetFault;
  const struct {
    const char* what;
    const wchar_t* list;
    std::vector<Probe> probes;
    DnsAnswers dns;
    // The complete expected text, so an extra line, a lost comment or a changed line break fails
    // the case.
    const wchar_t* written;
    // Comes last and has a default, so that cases without a block can leave it out.
    const wchar_t* block = L"";
  } cases[] = {
      {"the first line verified: a later line loses the name",
       L"140.82.112.3 github.com\n140.82.112.4 github.com\n",
       {Ok(L"github.com", "140.82.112.3", 50), Ok(L"github.com", "140.82.112.4", 48)}, {},
       L"140.82.112.3 github.com\n"},
      {"a later line verified: it stays as it is, the dead first one goes",
       L"140.82.112.3 github.com\n140.82.112.4 github.com\n",
       {Ok(L"github.com", "140.82.112.4", 60)}, {}, L"140.82.112.4 github.com\n"},
      {"a later line clearly faster: it is chosen, the first goes",
       L"140.82.112.3 github.com\n140.82.112.4 github.com\n",
       {Ok(L"github.com", "140.82.112.3", 200), Ok(L"github.com", "140.82.112.4", 60)}, {},
       L"140.82.112.4 github.com\n"},
      {"IPv4 and IPv6 lines both verified: a published dual-stack list stays byte for byte",
       L"140.82.112.3 github.com\n2606:50c0:8000::154 github.com\n",
       {Ok(L"github.com", "140.82.112.3", 50), Ok(L"github.com", "2606:50c0:8000::154", 70)}, {},
       L"140.82.112.3 github.com\n2606:50c0:8000::154 github.com\n"},
      {"an IPv6 line never probed well goes, so Windows cannot prefer it",
       L"140.82.112.3 github.com\n2600:3c01::f03c:91ff:fe18:bb2f github.com\n",
       {Ok(L"github.com", "140.82.112.3", 50)}, {}, L"140.82.112.3 github.com\n"},
      {"two IPv6 lines verified: only the faster stays beside the IPv4 one",
       L"2606:50c0:8000::154 github.com\n140.82.112.3 github.com\n2606:50c0:8001::154 github.com\n",
       {Ok(L"github.com", "140.82.112.3", 50), Ok(L"github.com", "2606:50c0:8000::154", 90),
        Ok(L"github.com", "2606:50c0:8001::154", 40)},
       {}, L"140.82.112.3 github.com\n2606:50c0:8001::154 github.com\n"},
      {"a dead IPv6 line takes DNS's verified IPv6 address",
       L"140.82.112.3 github.com\n2606:50c0:8000::154 github.com\n",
       {Ok(L"github.com", "140.82.112.3", 50), Ok(L"github.com", "2606:50c0:8002::154", 55)},
       {{L"github.com", {Ip("2606:50c0:8002::154")}}},
       L"140.82.112.3 github.com\n2606:50c0:8002::154 github.com\n"},
      {"a name on one line gains no line for DNS's other family",
       L"140.82.112.3 github.com\n",
       {Ok(L"github.com", "140.82.112.3", 50), Ok(L"github.com", "2606:50c0:8002::154", 55)},
       {{L"github.com", {Ip("2606:50c0:8002::154")}}}, L"140.82.112.3 github.com\n"},
      {"split: a shared line keeps the name it proves and loses the one it does not",
       L"140.82.112.3 github.com\n2600:3c01::f03c:91ff:fe18:bb2f github.com\n"
       L"45.33.32.156 github.com\n20.205.243.168 api.github.com github.com # both\n",
       {Ok(L"github.com", "140.82.112.3", 50),
        Bad(L"github.com", "45.33.32.156", K::kWrongName),
        Ok(L"api.github.com", "20.205.243.168", 40),
        Bad(L"github.com", "20.205.243.168", K::kWrongName)},
       {}, L"140.82.112.3 github.com\n20.205.243.168 api.github.com # both\n"},
      {"split: names of one line pinned apart, one moved to DNS's address",
       L"140.82.112.3 github.com gist.github.com\n",
       {Ok(L"github.com", "20.205.243.166", 30), Ok(L"gist.github.com", "140.82.112.3", 30)},
       {{L"github.com", {Ip("20.205.243.166")}}},
       L"20.205.243.166 github.com\n140.82.112.3 gist.github.com\n"},
      {"nothing verified: a foreign certificate's line loses the name, the others stay",
       L"140.82.112.3 github.com\n45.33.32.156 github.com\n140.82.112.4 github.com\n"
       L"45.33.32.157 github.com api.github.com\n",
       {Bad(L"github.com", "45.33.32.156", K::kWrongName),
        Bad(L"github.com", "45.33.32.157", K::kUntrusted),
        Bad(L"github.com", "140.82.112.4", K::kReset)},
       {}, L"140.82.112.3 github.com\n140.82.112.4 github.com\n45.33.32.157 api.github.com\n"},
      {"nothing verified: an expired certificate is as foreign as another name's",
       L"140.82.112.3 github.com\n45.33.32.158 github.com\n",
       {Bad(L"github.com", "45.33.32.158", K::kExpired)}, {}, L"140.82.112.3 github.com\n"},
      {"nothing verified and no foreign certificate: every line as it is",
       L"140.82.112.3 github.com\n2606:50c0:8000::154 github.com\n140.82.112.4 github.com\n",
       {Bad(L"github.com", "140.82.112.4", K::kRefused)}, {},
       L"140.82.112.3 github.com\n2606:50c0:8000::154 github.com\n140.82.112.4 github.com\n"},
      {"the block's pin verified: it is written on the list's line, the list's dead one goes",
       L"140.82.112.3 github.com\n",
       {Ok(L"github.com", "20.205.243.166", 40)}, {}, L"20.205.243.166 github.com\n",
       L"20.205.243.166 github.com\n"},
      {"never probed, nothing verified: the block's pin is kept in place of the list's",
       L"1.2.3.4 github.com\n1.2.3.5 github.com\n",
       {Bad(L"github.com", "1.2.3.4", K::kTimedOut), Untried(L"github.com", "1.2.3.5"),
        Untried(L"github.com", "20.205.243.166")},
       {}, L"20.205.243.166 github.com\n", L"20.205.243.166 github.com\n"},
      {"never probed, no block: the untried line goes, the tried one stays",
       L"1.2.3.4 github.com\n1.2.3.5 github.com\n",
       {Bad(L"github.com", "1.2.3.4", K::kTimedOut), Untried(L"github.com", "1.2.3.5")}, {},
       L"1.2.3.4 github.com\n"},
      {"never probed, the block's pin met a foreign certificate: it is not kept",
       L"1.2.3.4 github.com\n1.2.3.5 github.com\n",
       {Untried(L"github.com", "1.2.3.5"), Bad(L"github.com", "20.205.243.166", K::kWrongName)},
       {}, L"1.2.3.4 github.com\n", L"20.205.243.166 github.com\n"},
      {"lines past the name's share are never probed, so never written",
       L"1.0.0.1 github.com\n1.0.0.2 github.com\n1.0.0.3 github.com\n1.0.0.4 github.com\n"
       L"1.0.0.5 github.com\n1.0.0.6 github.com\n1.0.0.7 github.com\n",
       {}, {},
       L"1.0.0.1 github.com\n1.0.0.2 github.com\n1.0.0.3 github.com\n1.0.0.4 github.com\n"
       L"1.0.0.5 github.com\n1.0.0.6 github.com\n"},
      {"the same pair twice: the second line goes",
       L"140.82.112.3 github.com\n140.82.112.3 GitHub.com\n",
       {Ok(L"github.com", "140.82.112.3", 50)}, {}, L"140.82.112.3 github.com\n"},
      {"a line left with no name goes with its break; comments and markers stay",
       L"# GitHub Host Start\r\n140.82.112.4 github.com gist.github.com\r\n# kept\r\n"
       L"140.82.112.3 github.com\r\n# GitHub Host End",
       {Ok(L"github.com", "140.82.112.3", 50)}, {},
       L"# GitHub Host Start\r\n140.82.112.4 gist.github.com\r\n# kept\r\n"
       L"140.82.112.3 github.com\r\n# GitHub Host End"},
  };
  // The expectation does not stop the loop, so one run reports every failing case by its
  // description.
  for (const auto& test : cases) {
    EXPECT_EQ(Proven(test.list, test.probes, test.dns, test.block), test.written) << test.what;
  }
}

}  // namespace
}  // namespace hostwick
