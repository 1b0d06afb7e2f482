/*
 * Gathers, for each name in a list of address lines, the addresses worth trying, without
 * duplicates and in a fixed order. Both texts pass line by line through ForEachLine and
 * ParseAddressLine, and lines that don't parse are skipped. CollectCandidates takes its names and
 * their order from NamesOf and looks addresses up in the maps of FirstAddresses, so names known
 * only to the block or to DNS get no entry.
 */
#include "update/address_candidates.h"

#include <algorithm>

#include "update/address_line.h"

namespace hostwick {
namespace {

void Add(std::vector<Candidate>& candidates, const IpAddress& address, CandidateSource source) {
  // Only the address is compared, so one that several sources give keeps the source added first.
  const bool known = std::any_of(candidates.begin(), candidates.end(),
                                 [&](const Candidate& c) { return c.address == address; });
  if (!known) candidates.push_back(Candidate{address, source});
}

}  // namespace

std::map<Text, IpAddress> FirstAddresses(TextView text) {
  std::map<Text, IpAddress> first;
  ForEachLine(text, [&](TextView line, TextView) {
    const std::optional<AddressLine> parts = ParseAddressLine(line);
    if (!parts) return;
    // emplace leaves an existing key alone, which is what makes a name's first line win.
    for (const Text& name : parts->names) first.emplace(name, parts->address);
  });
  return first;
}

std::vector<Text> NamesOf(TextView text) {
  std::vector<Text> names;
  ForEachLine(text, [&](TextView line, TextView) {
    const std::optional<AddressLine> parts = ParseAddressLine(line);
    if (!parts) return;
    for (const Text& name : parts->names) {
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  });
  return names;
}

std::vector<NameCandidates> CollectCandidates(TextView list, TextView current_block,
                                              const DnsAnswers& dns) {
  const std::map<Text, IpAddress> listed = FirstAddresses(list);
  const std::map<Text, IpAddress> current = FirstAddresses(current_block);
  std::vector<NameCandidates> all;
  // Names and map come from the same text, so the lookup with at() below always finds its name.
  for (const Text& name : NamesOf(list)) {
    NameCandidates entry{name, {}};
    // The list's own address is a candidate whatever it is: its line is written as it stands
    // when nothing better is proven.
    Add(entry.candidates, listed.at(name), CandidateSource::kList);
    const auto in_block = current.find(name);
    if (in_block != current.end() && IsPublicUnicast(in_block->second)) {
      Add(entry.candidates, in_block->second, CandidateSource::kCurrentBlock);
    }
    const auto answered = dns.find(name);
    if (answered != dns.end()) {
      // Counted from what is already there: with a list and a block address the limit is 2 + 4 =
      // 6. Duplicates and non-public answers add nothing, so they use up no place.
      const std::size_t limit = entry.candidates.size() + kMaxDnsCandidates;
      for (const IpAddress& address : answered->second) {
        if (entry.candidates.size() == limit) break;
        if (IsPublicUnicast(address)) Add(entry.candidates, address, CandidateSource::kDns);
      }
    }
    all.push_back(std::move(entry));
  }
  return all;
}

}  // namespace hostwick
