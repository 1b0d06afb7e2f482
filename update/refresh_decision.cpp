#include "update/refresh_decision.h"

#include <optional>

#include "proof/probe_report.h"

namespace hostwick {
namespace {

// Whether pin `pin` of `candidates` (a kList candidate after the first) is beaten by a verified
// candidate of its own address family.
bool FamilyPinBeaten(std::span<const ProbedCandidate> candidates, std::size_t pin) {
  const ProbedCandidate& own = candidates[pin];
  for (const ProbedCandidate& other : candidates) {
    if (&other == &own || !other.outcome.verified()) continue;
    if (other.candidate.address.family != own.candidate.address.family) continue;
    if (ClearlyFaster(*other.outcome.handshake, *own.outcome.handshake)) return true;
  }
  return false;
}

// What the re-proof says of one page name's result: nullopt when its pins stand.
std::optional<RefreshVerdict> PinsVerdict(const NameResult& result) {
  const std::span<const ProbedCandidate> candidates = result.candidates;
  bool any_pin = false;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i].candidate.source != CandidateSource::kList) continue;
    any_pin = true;
    if (!candidates[i].outcome.verified()) return RefreshVerdict::kPinFailed;
  }
  if (!any_pin) return RefreshVerdict::kPinFailed;
  // Recomputed rather than read from `chosen`, so that the decision is the choice's own rule.
  if (ChooseAddress(candidates) != std::optional<std::size_t>(0)) return RefreshVerdict::kPinBeaten;
  for (std::size_t i = 1; i < candidates.size(); ++i) {
    if (candidates[i].candidate.source == CandidateSource::kList &&
        FamilyPinBeaten(candidates, i)) {
      return RefreshVerdict::kPinBeaten;
    }
  }
  return std::nullopt;
}

}  // namespace

RefreshDecision DecideRefresh(std::span<const NameResult> results) {
  if (results.empty()) return {RefreshVerdict::kWithoutBlock};
  bool any_page_name = false;
  for (TextView page : kPageNames) {
    for (const NameResult& result : results) {
      if (result.name != page) continue;
      any_page_name = true;
      if (const std::optional<RefreshVerdict> verdict = PinsVerdict(result)) {
        return {*verdict, result.name};
      }
    }
  }
  if (!any_page_name) return {RefreshVerdict::kNoPageName};
  return {RefreshVerdict::kUnchanged};
}

}  // namespace hostwick
