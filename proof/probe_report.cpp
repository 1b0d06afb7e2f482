/*
 * Turns the per-name probe results into what the user is told: a summary with its verdict, the
 * check's table and its pass or fail, and the list of moved names. The functions only read their
 * input and keep no state. They expect `Choose` to have run on each result, because a verified
 * result's `chosen` is used as an index into its candidates, and they take the first candidate as
 * the incumbent.
 */
#include "proof/probe_report.h"

#include <algorithm>

namespace hostwick {
bool IsPageName(TextView name) {
  return std::find(std::begin(kPageNames), std::end(kPageNames), name) != std::end(kPageNames);
}

// Goes over the results twice: first by page name in `kPageNames` order, then in list order. The
// second pass sets the measured figure only if no page name did.
ProbeSummary Summarize(std::span<const NameResult> results) {
  ProbeSummary summary;
  bool any_verified = false;
  bool any_tried = false;
  // Whether every page name of the list had a direct connection tried.
  bool pages_tried = true;
  bool any_page = false;
  // Call only for a verified result, since `chosen` is dereferenced.
  const auto measure = [&](const NameResult& result) {
    summary.measured_name = result.name;
    summary.measured_handshake = result.candidates[*result.chosen].outcome.handshake;
  };
  // A name stands once in the results: each page name is looked up once, for both.
  for (TextView page : kPageNames) {
    const auto result = std::find_if(results.begin(), results.end(),
                                     [&](const NameResult& r) { return r.name == page; });
    if (result == results.end()) continue;
    any_page = true;
    // One untried page name keeps this false for good, which rules out the no-connection verdict.
    pages_tried = pages_tried && result->tried();
    if (!result->verified()) {
      summary.failed_page_names.emplace_back(page);
    } else if (!summary.measured_handshake) {
      measure(*result);
    }
  }
  for (const NameResult& result : results) {
    if (!summary.measured_handshake && result.verified()) measure(result);
    for (const ProbedCandidate& probed : result.candidates) {
      // An address never probed says nothing about the network, so it enters neither count.
      if (!probed.probed) continue;
      ++summary.addresses;
      if (probed.outcome.verified()) ++summary.verified_addresses;
    }
    any_verified = any_verified || result.verified();
    any_tried = any_tried || result.tried();
    if (result.replaced()) ++summary.replaced;
    // Failed page names are already in their own list, so the two lists never share a name.
    if (!result.verified() && !IsPageName(result.name)) summary.unverified_names.push_back(result.name);
  }
  // "No direct connection works" only when direct connections to the names that decide it
  // were tried: the page names, or any name of a list without them.
  if (!any_verified && (any_page ? pages_tried : any_tried)) {
    // Tested first because failed page names usually exist in this case too, and would otherwise
    // hide the stronger verdict.
    summary.verdict = ProbeVerdict::kNoDirectConnection;
  } else if (!summary.failed_page_names.empty()) {
    summary.verdict = ProbeVerdict::kPageNamesFailed;
  }
  return summary;
}

std::vector<CheckRow> CheckRows(std::span<const NameResult> results) {
  std::vector<CheckRow> rows;
  for (const NameResult& result : results) {
    for (std::size_t i = 0; i < result.candidates.size(); ++i) {
      const ProbedCandidate& pair = result.candidates[i];
      // Candidates from DNS or elsewhere get no row; they can show up only as `better`.
      if (pair.candidate.source != CandidateSource::kList) continue;
      CheckRow row{result.name, pair.candidate.address, pair.outcome, std::nullopt, std::nullopt,
                   pair.probed};
      // Only the incumbent's row offers a replacement: 257 ms on the file's first address against
      // a chosen 95 ms puts the 95 ms address here.
      if (i == 0 && result.replaced()) {
        const ProbedCandidate& better = result.candidates[*result.chosen];
        row.better = better.candidate.address;
        row.better_handshake = better.outcome.handshake;
      }
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

// True for no rows at all; a row whose probe never started counts against it.
bool EveryPairVerified(std::span<const CheckRow> rows) {
  return std::all_of(rows.begin(), rows.end(),
                     [](const CheckRow& row) { return row.probed && row.outcome.verified(); });
}

std::vector<NameChange> Changes(std::span<const NameResult> results) {
  std::vector<NameChange> changes;
  for (const NameResult& result : results) {
    if (!result.verified()) continue;
    const auto& candidates = result.candidates;
    const auto in_block =
        std::find_if(candidates.begin(), candidates.end(), [](const ProbedCandidate& probed) {
          return probed.candidate.source == CandidateSource::kCurrentBlock;
        });
    // `front` is valid here because a verified result has at least its chosen candidate.
    const ProbedCandidate& before = in_block != candidates.end() ? *in_block : candidates.front();
    const ProbedCandidate& after = candidates[*result.chosen];
    // Compares addresses, not sources, so the same address from another source is no move.
    if (before.candidate.address == after.candidate.address) continue;
    changes.push_back({result.name, before.candidate.address, before.outcome,
                       after.candidate.address, *after.outcome.handshake});
  }
  return changes;
}

}  // namespace hostwick
