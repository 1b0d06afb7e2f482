#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "platform/ip_address.h"
#include "platform/text.h"

namespace hostwick {

// Where a candidate address for a name came from.
enum class CandidateSource {
  kList,          // the list's own line for the name
  kCurrentBlock,  // the name's line in the hosts file's current block
  kDns,           // a DNS server's answer, asked directly: only ever a candidate
};

struct Candidate {
  IpAddress address;
  CandidateSource source = CandidateSource::kList;
};

// The addresses worth probing for one name.
struct NameCandidates {
  Text name;  // ASCII letters in lower case
  // No address twice; the list's own address first, then the current block's, then DNS's in
  // the order of their answers.
  std::vector<Candidate> candidates;
};

// DNS answers taken as candidates per name, at most: what one name's answers from a handful of
// servers usually hold, while the probes of a list of tens of names stay within one round or
// two of the probing step.
inline constexpr std::size_t kMaxDnsCandidates = 4;

// The addresses DNS gave, by name (lower case).
using DnsAnswers = std::map<Text, std::vector<IpAddress>>;

// One entry per name of `list`'s address lines, in the order the names first appear: the
// address of the name's first line in `list`; that of its first line in `current_block` (the
// text between the hosts file's markers, empty when there is none), when it is public unicast;
// and the first kMaxDnsCandidates public unicast addresses `dns` holds for it that are not
// already among them.
std::vector<NameCandidates> CollectCandidates(TextView list, TextView current_block,
                                              const DnsAnswers& dns);

// Each name's address on its first line of `text`, by name (lower case).
std::map<Text, IpAddress> FirstAddresses(TextView text);

// The names of `text`'s address lines, each once, in the order they first appear.
std::vector<Text> NamesOf(TextView text);

}  // namespace hostwick
