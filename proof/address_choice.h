#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "net/address_prober.h"
#include "proof/address_candidates.h"

namespace hostwick {

// A candidate and what its probe found.
struct ProbedCandidate {
  Candidate candidate;
  ProbeOutcome outcome;  // meaningful only when probed
  // Whether its probe started: a candidate the step never came to is neither good nor bad,
  // and a list's address of that kind is never written.
  bool probed = true;
};

// All that was learnt about one name, and the address chosen for it.
struct NameResult {
  Text name;
  // The first is the incumbent: the list's own address in an update, the file's in a check.
  std::vector<ProbedCandidate> candidates;
  // The candidate to pin, by ChooseAddress; nullopt when none verified, and the name's lines then
  // stay as they are, but for those whose probe met a certificate that is not the name's.
  std::optional<std::size_t> chosen;
  // The one more address the name may keep, of the other address family than the chosen one,
  // by ChooseOtherFamily; nullopt when there is none.
  std::optional<std::size_t> other_family;

  // Whether the chosen address is another than the incumbent.
  bool replaced() const { return chosen && *chosen != 0; }
  // Whether some candidate verified.
  bool verified() const { return chosen.has_value(); }
  // Whether some candidate was never probed.
  bool untried() const;
  // Whether some candidate was probed.
  bool tried() const;
};

// Whether a verified handshake of `challenger` is worth leaving `incumbent`'s for: at least 20 %
// and at least 10 ms faster, so that the noise between two probes of equal addresses never
// moves a name back and forth from one update to the next.
bool ClearlyFaster(std::chrono::milliseconds challenger, std::chrono::milliseconds incumbent);

// The candidate to pin among `candidates`: the verified one with the shortest handshake, the
// earliest of equal ones, except that a verified incumbent stays unless that one is
// ClearlyFaster. The incumbent is the first candidate (the list's own address), or when that
// does not verify, the first of the current block's that does: a pin that still works is not
// moved for noise. nullopt when none verified.
std::optional<std::size_t> ChooseAddress(std::span<const ProbedCandidate> candidates);

// The verified candidate with the shortest handshake (the earliest of equal ones) whose address
// is of the other family than `chosen`'s, so that a machine that prefers IPv6 finds a proven
// IPv6 address beside the IPv4 one, and the reverse. nullopt when there is none.
std::optional<std::size_t> ChooseOtherFamily(std::span<const ProbedCandidate> candidates,
                                             std::size_t chosen);

// Whether `outcome` met a certificate that must never be pinned for its name: another name's,
// or one that does not chain to a trusted root (untrusted, expired, partial).
bool MetForeignCertificate(const ProbeOutcome& outcome);

// `result` with its choices made: ChooseAddress, then ChooseOtherFamily.
void Choose(NameResult& result);

}  // namespace hostwick
