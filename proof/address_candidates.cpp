#include "proof/address_candidates.h"

#include <algorithm>

#include "hosts/hosts_text.h"

namespace hostwick {
namespace {

// A name's candidates are a handful, so a look along them costs less than any set would.
void Add(std::vector<Candidate>& candidates, const IpAddress& address, CandidateSource source) {
  const bool known = std::any_of(candidates.begin(), candidates.end(),
                                 [&](const Candidate& c) { return c.address == address; });
  if (!known) candidates.push_back(Candidate{address, source});
}

}  // namespace

const std::vector<IpAddress>& NamedAddresses::Of(const Text& name) const {
  static const std::vector<IpAddress> kNone;
  const auto at = index.find(name);
  return at == index.end() ? kNone : addresses[at->second];
}

NamedAddresses ReadNamedAddresses(TextView text) {
  NamedAddresses read;
  ForEachLine(text, [&](TextView line, TextView) {
    const std::optional<AddressLine> parts = ReadAddressLine(line);
    if (!parts) return;
    for (const Text& name : parts->names) {
      const auto [at, added] = read.index.emplace(name, read.names.size());
      if (added) {
        read.names.push_back(name);
        read.addresses.emplace_back();
      }
      std::vector<IpAddress>& addresses = read.addresses[at->second];
      if (std::find(addresses.begin(), addresses.end(), parts->address) == addresses.end()) {
        addresses.push_back(parts->address);
      }
    }
  });
  return read;
}

std::vector<NameCandidates> CollectCandidates(const NamedAddresses& list,
                                              const NamedAddresses& current_block,
                                              const DnsAnswers& dns) {
  std::vector<NameCandidates> all;
  all.reserve(list.names.size());
  for (std::size_t i = 0; i < list.names.size(); ++i) {
    const Text& name = list.names[i];
    NameCandidates entry{name, {}};
    // Every address the list gives is a candidate whatever it is: a line is written as it
    // stands only when nothing is proven for its name, and each line of a name is proven or
    // loses the name.
    for (const IpAddress& address : list.addresses[i]) {
      Add(entry.candidates, address, CandidateSource::kList);
    }
    for (const IpAddress& address : current_block.Of(name)) {
      if (IsPublicUnicast(address)) Add(entry.candidates, address, CandidateSource::kCurrentBlock);
    }
    const auto answered = dns.find(name);
    if (answered != dns.end()) {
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
