/*
 * Cuts the marked block out of the hosts file's bytes and builds a list whose names carry
 * addresses chosen by probing. ProveList passes the new list and the current block to ProbeNames,
 * which adds DNS's answers, probes the candidates in one flat batch and chooses for each name. The
 * choices that replace an address become the pins that PinAddresses writes into the list.
 */
#include "update/prove_list.h"

#include <algorithm>
#include <utility>

#include "update/address_candidates.h"
#include "update/constants.h"
#include "update/look_up_addresses.h"
#include "update/pin_addresses.h"

namespace hostwick {

Text CurrentBlockText(BytesView content) {
  const std::string start(BlockStartMarker.begin(), BlockStartMarker.end());
  const std::string end(BlockEndMarker.begin(), BlockEndMarker.end());
  const std::size_t start_at = content.find(start);
  if (start_at == BytesView::npos) return {};
  const std::size_t block_at = start_at + start.size();
  // Searching from block_at passes over an end marker that stands before the start marker. A block
  // that is never closed counts as no block.
  const std::size_t end_at = content.find(end, block_at);
  if (end_at == BytesView::npos) return {};
  Text block;
  for (char c : content.substr(block_at, end_at - block_at)) {
    // Where char is signed, a byte such as 0xE9 would be negative and pass the test below as
    // ASCII. Each byte from 0x80 up becomes its own '?', so a two-byte UTF-8 character gives two.
    const auto byte = static_cast<unsigned char>(c);
    block.push_back(byte < 0x80 ? static_cast<wchar_t>(byte) : L'?');
  }
  return block;
}

std::vector<NameResult> ProbeNames(ProbeServices services, TextView first, TextView also,
                                   const ProofPolicy& policy, StopToken stop,
                                   const ProbeProgress& progress) {
  const Clock::Ticks begun = services.clock.Now();
  const std::vector<Text> names = NamesOf(first);
  const std::vector<Text> servers = DnsServersToAsk(services.dns);
  const DnsAnswers dns = LookUpAddresses(services.dns, services.clock, services.random,
                                         services.work, names, servers, policy.dns_limit, stop);
  const std::vector<NameCandidates> all = CollectCandidates(first, also, dns);

  std::vector<ProbeTarget> targets;
  for (const NameCandidates& entry : all) {
    for (const Candidate& candidate : entry.candidates) {
      targets.push_back(ProbeTarget{entry.name, AddressText(candidate.address)});
    }
  }
  ProbePolicy probes = policy.probes;
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(services.clock.Now() - begun);
  // The lookups use up part of the step's limit: of 10 seconds, 4 spent on DNS leave 6 for the
  // probes. An overrun gives zero, not a negative limit.
  probes.step_limit = std::max(std::chrono::milliseconds(0), probes.step_limit - spent);
  const std::vector<ProbeOutcome> outcomes = ProbeAddresses(
      services.prober, services.clock, services.work, targets, probes, stop, progress);

  std::vector<NameResult> results;
  // The outcomes lie flat in the order the targets were pushed, so this loop must walk names and
  // candidates exactly as that one did. With two candidates and then one, the first name takes
  // outcomes 0 and 1, the second takes 2.
  std::size_t next = 0;
  for (const NameCandidates& entry : all) {
    NameResult result{entry.name, {}, std::nullopt};
    for (const Candidate& candidate : entry.candidates) {
      result.candidates.push_back(ProbedCandidate{candidate, outcomes[next++]});
    }
    result.chosen = ChooseAddress(result.candidates);
    results.push_back(std::move(result));
  }
  return results;
}

ProvenList ProveList(ProbeServices services, TextView list, TextView current_block,
                     const ProofPolicy& policy, StopToken stop, const ProbeProgress& progress) {
  ProvenList proven;
  proven.names = ProbeNames(services, list, current_block, policy, std::move(stop), progress);
  Pins pins;
  for (const NameResult& result : proven.names) {
    // A name without a pin keeps the address on its line, so only replacements are entered.
    if (result.replaced()) pins.emplace(result.name, result.candidates[*result.chosen].candidate.address);
  }
  proven.list = PinAddresses(list, pins);
  proven.summary = Summarize(proven.names);
  return proven;
}

}  // namespace hostwick
