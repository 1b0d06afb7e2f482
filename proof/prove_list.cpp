#include "proof/prove_list.h"

#include <algorithm>
#include <utility>

#include "hosts/hosts_text.h"
#include "proof/address_candidates.h"
#include "proof/look_up_addresses.h"
#include "proof/pin_addresses.h"
#include "proof/plan_pins.h"

namespace hostwick {

Text CurrentBlockText(BytesView content) {
  const HostsBlockAt at = FindHostsBlock(content);
  if (!at.ended()) return {};
  Text block;
  for (char c : content.substr(at.inside, at.end - at.inside)) {
    const auto byte = static_cast<unsigned char>(c);
    block.push_back(byte < 0x80 ? static_cast<wchar_t>(byte) : L'?');
  }
  return block;
}

namespace {

// The order in which `names` are asked and probed: the page names first, in the list's order,
// then the rest in the list's order, so that a list of many names cannot crowd the names that
// decide the outcome out of the step's time.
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

std::vector<NameResult> ProbeNames(ProofServices services, TextView first, TextView also,
                                   const ProofPolicy& policy, StopToken stop,
                                   const ProbeProgress& progress) {
  const Clock::Ticks begun = services.clock.Now();
  const NamedAddresses listed = ReadNamedAddresses(first);
  const NamedAddresses current = ReadNamedAddresses(also);
  const std::vector<std::size_t> order = ProofOrder(listed.names);
  std::vector<Text> names;  // in the proof's order, so that DNS is asked for the page names first
  names.reserve(order.size());
  for (std::size_t i : order) names.push_back(listed.names[i]);
  const std::vector<Text> servers = DnsServersToAsk(services.dns);
  const DnsAnswers dns = LookUpAddresses(services.dns, services.clock, services.random,
                                         services.work, names, servers, policy.dns_limit, stop);
  const std::vector<NameCandidates> all = CollectCandidates(listed, current, dns);

  std::vector<ProbeTarget> targets;
  for (std::size_t i : order) {
    for (const Candidate& candidate : all[i].candidates) {
      targets.push_back(ProbeTarget{all[i].name, candidate.address});
    }
  }
  ProbePolicy probes = policy.probes;
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(services.clock.Now() - begun);
  probes.step_limit = std::max(std::chrono::milliseconds(0), probes.step_limit - spent);
  const std::vector<ProbeOutcome> outcomes = ProbeAddresses(
      services.prober, services.clock, services.work, targets, probes, stop, progress);

  std::vector<NameResult> results(all.size());
  std::size_t next = 0;
  for (std::size_t i : order) {
    NameResult& result = results[i];
    result.name = all[i].name;
    for (const Candidate& candidate : all[i].candidates) {
      result.candidates.push_back(ProbedCandidate{candidate, outcomes[next++]});
    }
    Choose(result);
  }
  return results;
}

ProvenList ProveList(ProofServices services, TextView list, TextView current_block,
                     const ProofPolicy& policy, StopToken stop, const ProbeProgress& progress) {
  ProvenList proven;
  proven.names = ProbeNames(services, list, current_block, policy, std::move(stop), progress);
  proven.list = PinAddresses(list, PlanPins(list, proven.names));
  proven.summary = Summarize(proven.names);
  return proven;
}

}  // namespace hostwick
