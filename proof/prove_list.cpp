#include "proof/prove_list.h"

#include <algorithm>
#include <utility>

#include "proof/address_candidates.h"
#include "proof/look_up_addresses.h"
#include "proof/pin_addresses.h"
#include "proof/plan_pins.h"
#include "platform/failure.h"

namespace hostwick {

namespace {

// The order in which `names` are asked and take their turns: the page names first, in the
// list's order, then the rest in the list's order, so that a list of many names cannot crowd
// the names that decide the outcome out of the step's time.
std::vector<std::size_t> ProofOrder(const std::vector<Text>& names) {
  std::vector<std::size_t> order;
  order.reserve(names.size());
  for (const bool pages : {true, false}) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (IsPageName(names[i]) == pages) order.push_back(i);
    }
  }
  return order;
}

}  // namespace

std::vector<NameResult> ProbeNames(ProofServices services, const HostsLines& first,
                                   const HostsLines& also, const ProofPolicy& policy,
                                   StopToken stop, const ProbeProgress& progress) {
  // The work goes on after a proof that gives up on it, so none starts once the proof is given
  // up already: whoever asked may be about to end the services' life.
  if (stop.StopRequested()) throw Failure(kCancelled, "The check of the addresses was cancelled.");
  const NamedAddresses listed = NamedAddressesOf(first);
  const NamedAddresses current = NamedAddressesOf(also);
  const std::vector<std::size_t> order = ProofOrder(listed.names);
  const std::size_t per_name = CandidatesPerName(listed.names.size());
  std::vector<NameCandidates> all = CandidatesBeforeDns(listed, current, per_name);

  // The warm-up and DNS start together; the probes of what is known start once the warm-up
  // has ended, DNS's (and the list's further addresses) as soon as its answers are in.
  ProbingStep step(services.prober, services.clock, services.work, policy.probes);
  std::vector<Text> names;  // in the proof's order, so that DNS is asked for the page names first
  names.reserve(order.size());
  for (std::size_t i : order) {
    if (!policy.dns_for_page_names_only || IsPageName(listed.names[i])) {
      names.push_back(listed.names[i]);
    }
  }
  DnsLookup lookup(services.dns, services.clock, services.random, services.work, names,
                   DnsServersToAsk(services.dns), policy.dns_limit);

  // Per name: each candidate handed to the step, and the place of its outcome there.
  std::vector<std::vector<std::pair<IpAddress, std::size_t>>> given(all.size());
  std::size_t total = 0;
  const auto probe = [&](const std::vector<std::vector<Candidate>>& added) {
    std::vector<ProbeTarget> targets;
    for (const CandidateAt& at : InTurns(added, order)) {
      const IpAddress& address = added[at.name][at.candidate].address;
      given[at.name].emplace_back(address, total + targets.size());
      targets.push_back(ProbeTarget{all[at.name].name, address});
    }
    total += targets.size();
    if (progress && !targets.empty()) progress(total);
    step.Probe(targets, stop);
  };

  std::vector<std::vector<Candidate>> added(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) added[i] = all[i].candidates;
  probe(added);
  const DnsAnswers dns = lookup.Answers(stop);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto answered = dns.find(all[i].name);
    added[i] = AddCandidatesAfterDns(all[i], listed.addresses[i],
                                     answered == dns.end() ? nullptr : &answered->second, per_name);
  }
  probe(added);
  const std::vector<std::optional<ProbeOutcome>> outcomes = step.Finish(stop);

  std::vector<NameResult> results(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    NameResult& result = results[i];
    result.name = all[i].name;
    for (const Candidate& candidate : all[i].candidates) {
      const auto at = std::find_if(given[i].begin(), given[i].end(),
                                   [&](const auto& g) { return g.first == candidate.address; });
      const std::optional<ProbeOutcome>& outcome = outcomes[at->second];
      result.candidates.push_back(
          ProbedCandidate{candidate, outcome.value_or(ProbeOutcome{}), outcome.has_value()});
    }
    Choose(result);
  }
  return results;
}

ProvenList ProveList(ProofServices services, const HostsLines& list,
                     const HostsLines& current_block, const ProofPolicy& policy, StopToken stop,
                     const ProbeProgress& progress) {
  ProvenList proven;
  proven.names = ProbeNames(services, list, current_block, policy, std::move(stop), progress);
  proven.list = PinAddresses(list, PlanPins(list, proven.names));
  proven.summary = Summarize(proven.names);
  return proven;
}

}  // namespace hostwick
