/*
 * Picks the address to pin for a name from its probed candidates, and one of the other family to
 * go beside it. Both choices are positions in the candidates and rest on the fastest verified
 * handshake; only the first also weighs the incumbent. Choose runs them in order, as the second
 * needs the first's result.
 */
#include "proof/address_choice.h"

#include <algorithm>

namespace hostwick {
namespace {

// The verified candidate with the shortest handshake among those `skip` does not pass over.
template <class Skip>
std::optional<std::size_t> FastestVerified(std::span<const ProbedCandidate> candidates,
                                           Skip skip) {
  std::optional<std::size_t> fastest;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const ProbeOutcome& outcome = candidates[i].outcome;
    // Must come before the comparison, which dereferences the handshake.
    if (!outcome.verified() || skip(candidates[i])) continue;
    // Strictly less, so the earlier of two equal handshakes stays.
    if (!fastest || *outcome.handshake < *candidates[*fastest].outcome.handshake) fastest = i;
  }
  return fastest;
}

}  // namespace

// Can be true together with tried(), when a step got through part of the candidates; without
// candidates both are false.
bool NameResult::untried() const {
  return std::any_of(candidates.begin(), candidates.end(),
                     [](const ProbedCandidate& c) { return !c.probed; });
}

bool NameResult::tried() const {
  return std::any_of(candidates.begin(), candidates.end(),
                     [](const ProbedCandidate& c) { return c.probed; });
}

bool ClearlyFaster(std::chrono::milliseconds challenger, std::chrono::milliseconds incumbent) {
  // challenger <= 0.8 * incumbent, in whole numbers.
  return 5 * challenger.count() <= 4 * incumbent.count() &&
         incumbent - challenger >= std::chrono::milliseconds(10);
}

std::optional<std::size_t> ChooseAddress(std::span<const ProbedCandidate> candidates) {
  const std::optional<std::size_t> fastest =
      FastestVerified(candidates, [](const ProbedCandidate&) { return false; });
  if (!fastest) return fastest;
  // The incumbent: the first candidate, else the address the file pins the name to now.
  std::optional<std::size_t> incumbent;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    // Position 0 counts whatever its source.
    const bool holds = i == 0 || candidates[i].candidate.source == CandidateSource::kCurrentBlock;
    if (holds && candidates[i].outcome.verified()) {
      incumbent = i;
      break;
    }
  }
  // With no working incumbent there is nothing to keep, so the fastest wins without any margin.
  if (!incumbent) return fastest;
  // When both are the same candidate the gain is 0 ms, and the incumbent is returned.
  return ClearlyFaster(*candidates[*fastest].outcome.handshake,
                       *candidates[*incumbent].outcome.handshake)
             ? fastest
             : incumbent;
}

// `chosen` must be a valid position in `candidates`.
std::optional<std::size_t> ChooseOtherFamily(std::span<const ProbedCandidate> candidates,
                                             std::size_t chosen) {
  const IpAddress::Family chosen_family = candidates[chosen].candidate.address.family;
  return FastestVerified(candidates, [&](const ProbedCandidate& c) {
    return c.candidate.address.family == chosen_family;
  });
}

bool MetForeignCertificate(const ProbeOutcome& outcome) {
  // Other failures say nothing about the certificate and give false.
  return !outcome.verified() && (outcome.failure == NetFault::kWrongName ||
                                 outcome.failure == NetFault::kExpired ||
                                 outcome.failure == NetFault::kUntrusted);
}

void Choose(NameResult& result) {
  result.chosen = ChooseAddress(result.candidates);
  // Resets the second choice when nothing verified, so none is left from an earlier call.
  result.other_family = result.chosen ? ChooseOtherFamily(result.candidates, *result.chosen)
                                      : std::nullopt;
}

}  // namespace hostwick
