#pragma once

#include <chrono>
#include <vector>

#include "hosts/hosts_lines.h"
#include "platform/stop.h"
#include "proof/address_choice.h"
#include "proof/probe_addresses.h"
#include "proof/probe_report.h"
#include "proof/proof_services.h"

namespace hostwick {

// What bounds a proof: the whole of it ends within `probes.step_limit`; DNS's answers count for
// `dns_limit` of that, and its candidates' probes start when they are in.
struct ProofPolicy {
  std::chrono::milliseconds dns_limit{1000};
  ProbePolicy probes;
  // DNS is asked about the page names alone, when only they decide (the re-proof).
  bool dns_for_page_names_only = false;
};

// A list with each name written only on its proven addresses.
struct ProvenList {
  Text list;  // what to write: `list` through PlanPins and PinAddresses
  std::vector<NameResult> names;
  ProbeSummary summary;
};

// Probes the candidates of each name of `first` (the first address its lines give the name,
// the incumbent, then its addresses in `also`, DNS's answers and more of its lines, at most
// CandidatesPerName of them) and chooses for each (Choose). Every candidate known runs at once:
// those of `first` and `also` once the prober has warmed up, DNS's once its answers are in
// (asked at the start, the page names first); within a batch the names take turns, the page
// names first, so no number of lines for one name holds up another's. A candidate the step
// never came to is marked as never probed. One result per name of `first`, in its order.
// Throws Failure(kCancelled) soon after `stop` is requested.
std::vector<NameResult> ProbeNames(ProofServices services, const HostsLines& first,
                                   const HostsLines& also, const ProofPolicy& policy,
                                   StopToken stop, const ProbeProgress& progress = {});

// The update's proof of the cleaned `list`, with the current block's addresses as candidates
// too: ProbeNames, then the list written as PlanPins says. So every name with a verified
// candidate stays only on verified addresses, and a server that showed a foreign certificate
// is never written; when nothing verified and no such certificate came, the list comes back
// unchanged.
ProvenList ProveList(ProofServices services, const HostsLines& list,
                     const HostsLines& current_block, const ProofPolicy& policy, StopToken stop,
                     const ProbeProgress& progress = {});

}  // namespace hostwick
