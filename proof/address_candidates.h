#pragma once

#include <cstddef>
#include <map>
#include <unordered_map>
#include <vector>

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

// The addresses worth probing for one name.
struct NameCandidates {
  Text name;  // ASCII letters in lower case
  // No address twice: every address the list's lines give the name, in their order (the first
  // the incumbent), then the current block's, then DNS's in the order of their answers.
  std::vector<Candidate> candidates;
};

// DNS answers taken as candidates per name, at most: what one name's answers from a handful of
// servers usually hold, while the probes of a list of tens of names stay within one round or
// two of the probing step.
inline constexpr std::size_t kMaxDnsCandidates = 4;

// The addresses DNS gave, by name (lower case).
using DnsAnswers = std::map<Text, std::vector<IpAddress>>;

// The (name, address) pairs of a text's address lines, read in one pass.
struct NamedAddresses {
  std::vector<Text> names;  // each once, lower case, in the order they first appear
  // addresses[i]: what the lines give names[i], in their order, no address twice.
  std::vector<std::vector<IpAddress>> addresses;
  std::unordered_map<Text, std::size_t> index;  // where each name stands in `names`

  // The addresses of `name` (lower case); empty when the text does not name it.
  const std::vector<IpAddress>& Of(const Text& name) const;
};

// The pairs of `text`'s address lines, in time linear in its length.
NamedAddresses ReadNamedAddresses(TextView text);

// One entry per name of `list`, in its order: every address `list` gives the name; those that
// `current_block` (the text between the hosts file's markers, empty when there is none) gives
// it, when they are public unicast; and the first kMaxDnsCandidates public unicast addresses
// `dns` holds for it that are not already among them.
std::vector<NameCandidates> CollectCandidates(const NamedAddresses& list,
                                              const NamedAddresses& current_block,
                                              const DnsAnswers& dns);

}  // namespace hostwick
