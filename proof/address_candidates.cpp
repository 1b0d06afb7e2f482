/*
 * Works out which addresses are worth probing for each name, and in what order. NamedAddressesOf
 * gathers a text's lines by name, and CandidatesBeforeDns builds one entry per name from the list
 * and the current block. Once answers are in, AddCandidatesAfterDns extends that same entry and
 * returns just the new candidates, which InTurns can then spread over the names. The per-name
 * limit handed to both steps should be the same one, since the first keeps places free that the
 * second fills.
 */
#include "proof/address_candidates.h"

#include <algorithm>


namespace hostwick {
namespace {

bool Holds(const std::vector<Candidate>& candidates, const IpAddress& address) {
  // A name's candidates are a handful, so a look along them costs less than any set would.
  return std::any_of(candidates.begin(), candidates.end(),
                     [&](const Candidate& c) { return c.address == address; });
}

// Adds the list's addresses of `listed` not yet among `entry`'s until it holds `limit`; each
// added one is appended to `added` too, when given.
void AddListed(NameCandidates& entry, const std::vector<IpAddress>& listed, std::size_t limit,
               std::vector<Candidate>* added) {
  for (const IpAddress& address : listed) {
    // Tested before each address, so an entry already at or over `limit` is left as it is.
    if (entry.candidates.size() >= limit) return;
    if (Holds(entry.candidates, address)) continue;
    entry.candidates.push_back(Candidate{address, CandidateSource::kList});
    if (added) added->push_back(entry.candidates.back());
  }
}

}  // namespace

std::size_t CandidatesPerName(std::size_t names) {
  constexpr std::size_t kAtLeast = 1 + kMaxDnsCandidates;
  // Zero names would divide by zero below, so they get the full share.
  if (names == 0) return kMaxCandidatesPerName;
  // The division rounds down: 300 names give 1024 / 300 = 3, while 10 names give 102, cut to 6.
  return std::clamp(kMaxProbesPerStep / names, kAtLeast, kMaxCandidatesPerName);
}

const std::vector<IpAddress>& NamedAddresses::Of(const Text& name) const {
  // Static, so that the reference returned for an unknown name outlives the call.
  static const std::vector<IpAddress> kNone;
  const auto at = index.find(name);
  return at == index.end() ? kNone : addresses[at->second];
}

NamedAddresses NamedAddressesOf(const HostsLines& lines) {
  NamedAddresses read;
  for (const AddressLine& parts : lines.addresses()) {
    for (const Text& name : parts.names) {
      // A name met before keeps its first index, as emplace then changes nothing and `at` points
      // to the existing entry.
      const auto [at, added] = read.index.emplace(name, read.names.size());
      if (added) {
        read.names.push_back(name);
        read.addresses.emplace_back();
      }
      // Taken only after emplace_back, which may move the vectors and would leave an earlier
      // reference dangling.
      std::vector<IpAddress>& addresses = read.addresses[at->second];
      if (std::find(addresses.begin(), addresses.end(), parts.address) == addresses.end()) {
        addresses.push_back(parts.address);
      }
    }
  }
  return read;
}

std::vector<NameCandidates> CandidatesBeforeDns(const NamedAddresses& list,
                                                const NamedAddresses& current_block,
                                                std::size_t per_name) {
  std::vector<NameCandidates> all;
  all.reserve(list.names.size());
  for (std::size_t i = 0; i < list.names.size(); ++i) {
    NameCandidates entry{list.names[i], {}};
    const std::vector<IpAddress>& listed = list.addresses[i];
    // The first listed address goes in whatever its range, and at position 0, where ChooseAddress
    // looks for the incumbent.
    if (!listed.empty()) entry.candidates.push_back(Candidate{listed.front(), CandidateSource::kList});
    std::size_t current = 0;
    for (const IpAddress& address : current_block.Of(entry.name)) {
      if (current == kMaxCurrentCandidates) break;
      // Skipped addresses do not count towards `current`, so a private one does not use up a
      // place.
      if (!IsPublicUnicast(address) || Holds(entry.candidates, address)) continue;
      entry.candidates.push_back(Candidate{address, CandidateSource::kCurrentBlock});
      ++current;
    }
    // The sizes are unsigned, so a plain subtraction would wrap for a `per_name` below 2. With 6
    // the room is 4.
    const std::size_t room = per_name > kMaxDnsCandidates ? per_name - kMaxDnsCandidates : 0;
    AddListed(entry, listed, std::max(room, entry.candidates.size()), nullptr);
    all.push_back(std::move(entry));
  }
  return all;
}

// Inserting DNS's candidates shifts the list's later ones: with two answers, what stood at
// position 2 may move to 4, so positions kept from before the call no longer hold.
std::vector<Candidate> AddCandidatesAfterDns(NameCandidates& entry,
                                             const std::vector<IpAddress>& listed,
                                             const std::vector<IpAddress>* answers,
                                             std::size_t per_name) {
  std::vector<Candidate> added;
  if (answers) {
    // One of each family first, so that a machine that prefers IPv6 has a proven one too.
    std::vector<IpAddress> picked;
    for (const IpAddress::Family family : {IpAddress::Family::kV4, IpAddress::Family::kV6}) {
      for (const IpAddress& address : *answers) {
        if (address.family == family && IsPublicUnicast(address) &&
            !Holds(entry.candidates, address)) {
          picked.push_back(address);
          // Leaves just the inner loop, so the next family is still looked for.
          break;
        }
      }
    }
    for (const IpAddress& address : *answers) {
      if (picked.size() >= kMaxDnsCandidates) break;
      // Picked addresses are not in the entry yet, so Holds alone would let an answer given twice
      // through.
      if (IsPublicUnicast(address) && !Holds(entry.candidates, address) &&
          std::find(picked.begin(), picked.end(), address) == picked.end()) {
        picked.push_back(address);
      }
    }
    if (picked.size() > kMaxDnsCandidates) picked.resize(kMaxDnsCandidates);
    // After the incumbent and the block's: the list's others are worth less.
    auto at = std::find_if(entry.candidates.begin() + (entry.candidates.empty() ? 0 : 1),
                           entry.candidates.end(), [](const Candidate& c) {
                             // The search starts behind position 0; for list, block, list it stops
                             // at 2, between the block's address and the list's next.
                             return c.source != CandidateSource::kCurrentBlock;
                           });
    for (const IpAddress& address : picked) {
      const Candidate dns{address, CandidateSource::kDns};
      // insert may reallocate, so `at` is renewed from its result; the step past the new element
      // keeps the answers in picked order.
      at = entry.candidates.insert(at, dns) + 1;
      added.push_back(dns);
    }
  }
  AddListed(entry, listed, per_name, &added);
  return added;
}

std::vector<CandidateAt> InTurns(std::span<const std::vector<Candidate>> added,
                                 std::span<const std::size_t> order) {
  std::vector<CandidateAt> turns;
  // Ends by the first turn in which no name has a candidate left, so an empty `order` returns at
  // once. Each entry of `order` must be a valid index into `added`, and a name missing from it
  // gets no turn.
  for (std::size_t turn = 0;; ++turn) {
    bool any = false;
    for (const std::size_t name : order) {
      if (turn >= added[name].size()) continue;
      turns.push_back(CandidateAt{name, turn});
      any = true;
    }
    if (!any) return turns;
  }
}

}  // namespace hostwick
