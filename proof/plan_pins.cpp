#include "proof/plan_pins.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <vector>


namespace hostwick {
namespace {

// One place where the list gives a name: its line, its place among the line's names, and the
// address the line gives it.
struct Occurrence {
  std::size_t line = 0;
  std::size_t name = 0;
  IpAddress address;
  bool placed = false;
};

// Puts `address` on the best of `occurrences` not yet placed: the first that gives `address`
// already, else the first of its family, else the first; none when every one is placed.
void Place(std::vector<Occurrence>& occurrences, const IpAddress& address, Pins& pins) {
  const auto open = [](const Occurrence& o) { return !o.placed; };
  auto at = std::find_if(occurrences.begin(), occurrences.end(),
                         [&](const Occurrence& o) { return open(o) && o.address == address; });
  if (at == occurrences.end()) {
    at = std::find_if(occurrences.begin(), occurrences.end(), [&](const Occurrence& o) {
      return open(o) && o.address.family == address.family;
    });
  }
  if (at == occurrences.end()) at = std::find_if(occurrences.begin(), occurrences.end(), open);
  if (at == occurrences.end()) return;
  at->placed = true;
  pins[at->line][at->name] = address;
}

// The candidate of `result` at `address`; null when the address is none of its candidates.
const ProbedCandidate* CandidateAt(const NameResult& result, const IpAddress& address) {
  const auto at = std::find_if(result.candidates.begin(), result.candidates.end(),
                               [&](const ProbedCandidate& c) { return c.candidate.address == address; });
  return at == result.candidates.end() ? nullptr : &*at;
}

// Whether a line of `result`'s name whose address is `address` keeps the name when no candidate
// verified: only if that address was probed and showed no foreign certificate.
bool KeepsUnverified(const NameResult& result, const IpAddress& address) {
  const ProbedCandidate* candidate = CandidateAt(result, address);
  return candidate && candidate->probed && !MetForeignCertificate(candidate->outcome);
}

// Writes an unverified name whose proof did not come to every candidate on the current block's
// addresses, but for those that met a foreign certificate in this proof; false when the block
// gave it none.
bool KeepCurrentPins(const NameResult& result, std::vector<Occurrence>& where, Pins& pins) {
  std::vector<IpAddress> kept;
  for (const ProbedCandidate& c : result.candidates) {
    if (c.candidate.source != CandidateSource::kCurrentBlock) continue;
    if (c.probed && MetForeignCertificate(c.outcome)) continue;
    kept.push_back(c.candidate.address);
  }
  if (kept.empty()) return false;
  for (const Occurrence& o : where) pins[o.line][o.name].reset();
  for (const IpAddress& address : kept) Place(where, address, pins);
  return true;
}

}  // namespace

Pins PlanPins(const HostsLines& list, std::span<const NameResult> results) {
  // Keyed as NamedAddresses is, so that the program holds one kind of hash table.
  std::unordered_map<Text, std::size_t> by_name;
  by_name.reserve(results.size());
  for (std::size_t i = 0; i < results.size(); ++i) by_name.emplace(results[i].name, i);

  // Every line as it stands, and where each result's name occurs.
  Pins pins;
  pins.reserve(list.addresses().size());
  std::vector<std::vector<Occurrence>> occurrences(results.size());
  for (const AddressLine& parts : list.addresses()) {
    for (std::size_t n = 0; n < parts.names.size(); ++n) {
      const auto result = by_name.find(parts.names[n]);
      if (result != by_name.end()) {
        occurrences[result->second].push_back(Occurrence{pins.size(), n, parts.address});
      }
    }
    pins.emplace_back(parts.names.size(), parts.address);
  }

  for (std::size_t r = 0; r < results.size(); ++r) {
    const NameResult& result = results[r];
    std::vector<Occurrence>& where = occurrences[r];
    if (!result.verified()) {
      if (result.untried() && KeepCurrentPins(result, where, pins)) continue;
      for (const Occurrence& o : where) {
        if (!KeepsUnverified(result, o.address)) pins[o.line][o.name].reset();
      }
      continue;
    }
    for (const Occurrence& o : where) pins[o.line][o.name].reset();
    Place(where, result.candidates[*result.chosen].candidate.address, pins);
    if (result.other_family) {
      Place(where, result.candidates[*result.other_family].candidate.address, pins);
    }
  }
  return pins;
}

}  // namespace hostwick
