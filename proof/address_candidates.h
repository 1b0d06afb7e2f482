#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <unordered_map>
#include <vector>

#include "hosts/hosts_lines.h"
#include "net/ip_address.h"
#include "platform/text.h"

namespace hostwick {

// Where a candidate address for a name came from.
enum class CandidateSource {
  kList,          // a line of the text being proven that gives the name: the list in an update,
                  // the hosts file's block in a check
  kCurrentBlock,  // a line of the hosts file's current block that gives the name (an update)
  kDns,           // a DNS server's answer, asked directly: only ever a candidate
};

struct Candidate {
  IpAddress address;
  CandidateSource source = CandidateSource::kList;
};

// The candidates of one name worth probing, by what they are worth: the list's first address
// (the incumbent), the current block's, DNS's, then the list's others; no address twice.
struct NameCandidates {
  Text name;  // ASCII letters in lower case
  std::vector<Candidate> candidates;
};

// What one name's proof probes at most. The published lists give a name up to 3 addresses (the
// longest, 325 lines for 142 names); with the block's pin and two of DNS's that is 6, so every
// candidate of such a list is probed, while one name with hundreds of lines costs 6 probes.
inline constexpr std::size_t kMaxCandidatesPerName = 6;
// Of those, the current block's: it pins a name to one address of each family.
inline constexpr std::size_t kMaxCurrentCandidates = 2;
// Of those, DNS's: one of each family, the first new ones of its answers; kept free of the
// list's, so that no number of lines for a name keeps DNS's answer from its probe.
inline constexpr std::size_t kMaxDnsCandidates = 2;
// What one probing step probes at most, so that its memory and sockets stay bounded: a list of
// more names than kMaxCandidatesPerName fits gets fewer candidates per name (CandidatesPerName).
inline constexpr std::size_t kMaxProbesPerStep = 1024;

// How many candidates each name of a proof of `names` names may have: kMaxCandidatesPerName,
// fewer when the step would hold more than kMaxProbesPerStep, never fewer than the list's first
// and DNS's.
std::size_t CandidatesPerName(std::size_t names);

// The addresses DNS gave, by name (lower case).
using DnsAnswers = std::map<Text, std::vector<IpAddress>>;

// The (name, address) pairs of a text's address lines, gathered in one pass.
struct NamedAddresses {
  std::vector<Text> names;  // each once, lower case, in the order they first appear
  // addresses[i]: what the lines give names[i], in their order, no address twice.
  std::vector<std::vector<IpAddress>> addresses;
  std::unordered_map<Text, std::size_t> index;  // where each name stands in `names`

  // The addresses of `name` (lower case); empty when the text does not name it.
  const std::vector<IpAddress>& Of(const Text& name) const;
};

// The pairs of the address lines of `lines`, in time linear in their number.
NamedAddresses NamedAddressesOf(const HostsLines& lines);

// The candidates known before DNS answers, one entry per name of `list` in its order: the
// list's first address, the public unicast ones `current_block` gives the name (at most
// kMaxCurrentCandidates), then the list's next ones, leaving kMaxDnsCandidates of `per_name`
// places free for DNS.
std::vector<NameCandidates> CandidatesBeforeDns(const NamedAddresses& list,
                                                const NamedAddresses& current_block,
                                                std::size_t per_name);

// Adds to `entry` (as CandidatesBeforeDns made it) DNS's candidates, `answers` (null when DNS
// gave the name nothing): the first public unicast address of each family not yet among its
// candidates, then others, at most kMaxDnsCandidates in all, placed after the current block's;
// then the list's further addresses, from `listed` (what the list gives the name), until it
// holds `per_name`. Returns what it added, in that order.
std::vector<Candidate> AddCandidatesAfterDns(NameCandidates& entry,
                                             const std::vector<IpAddress>& listed,
                                             const std::vector<IpAddress>* answers,
                                             std::size_t per_name);

// Where a (name, candidate) pair stands: names[name].candidates[candidate], or in a batch of
// new candidates, added[name][candidate].
struct CandidateAt {
  std::size_t name = 0;
  std::size_t candidate = 0;
};

// The order in which to probe `added` (per name, what is new to probe; one entry per name):
// the names take turns, each turn giving every name its next candidate, the names in `order`
// (the page names first), so that no name's many candidates delay another's first.
std::vector<CandidateAt> InTurns(std::span<const std::vector<Candidate>> added,
                                 std::span<const std::size_t> order);

}  // namespace hostwick
