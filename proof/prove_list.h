#pragma once

#include <chrono>
#include <vector>

#include "platform/stop.h"
#include "proof/address_choice.h"
#include "proof/probe_addresses.h"
#include "proof/probe_report.h"
#include "proof/proof_services.h"

namespace hostwick {

// What bounds a proof: DNS gets at most `dns_limit`, then the probes the rest of
// `probes.step_limit`, so that the whole proof ends within that.
struct ProofPolicy {
  std::chrono::milliseconds dns_limit{1000};
  ProbePolicy probes;
};

// A list with each name written only on its proven addresses.
struct ProvenList {
  Text list;  // what to write: `list` through PlanPins and PinAddresses
  std::vector<NameResult> names;
  ProbeSummary summary;
};

// The text between the markers of the hosts file's `content`, each byte outside ASCII as '?'
// (an address line is ASCII); empty when there is no whole block.
Text CurrentBlockText(BytesView content);

// Probes the candidates of each name of `first` (every address its lines give the name, the
// first the incumbent) and, besides them, its addresses in `also` and DNS's answers
// (CollectCandidates), and chooses for each (Choose). The page names are asked and probed
// first, then the rest in their order, so that a long list costs its own names' probes, not
// theirs. One result per name of `first`, in its order. Throws Failure(kCancelled) soon after
// `stop` is requested.
std::vector<NameResult> ProbeNames(ProofServices services, TextView first, TextView also,
                                   const ProofPolicy& policy, StopToken stop,
                                   const ProbeProgress& progress = {});

// The update's proof of the cleaned `list`, with the current block's addresses as candidates
// too: ProbeNames, then the list written as PlanPins says. So every name with a verified
// candidate stays only on verified addresses, and a server that showed a foreign certificate
// is never written; when nothing verified and no such certificate came, the list comes back
// unchanged.
ProvenList ProveList(ProofServices services, TextView list, TextView current_block,
                     const ProofPolicy& policy, StopToken stop, const ProbeProgress& progress = {});

}  // namespace hostwick
