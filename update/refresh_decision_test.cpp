// The re-proof's decision on given probe outcomes: when the block stays as it is, and when the
// full update runs and for which name.

#include "update/refresh_decision.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace hostwick {
namespace {

// A candidate from `source` at `address`, verified in `ms` milliseconds, or failed when nullopt.
ProbedCandidate Probed(CandidateSource source, const wchar_t* address, std::optional<long> ms) {
  // An outcome left without a handshake time is a failed one, so each branch fills only its own
  // side.
  ProbeOutcome outcome;
  if (ms) {
    outcome.handshake = std::chrono::milliseconds(*ms);
  } else {
    outcome.failure = NetFault::kReset;
    // No row expects this number back: DecideRefresh fills in the verdict and the name and leaves
    // the decision's number at 0.
    outcome.number = 10054;
  }
  // The address has to be one ParseIpAddress accepts, since its result is dereferenced unchecked.
  return {Candidate{*ParseIpAddress(address), source}, outcome};
}

ProbedCandidate Pin(const wchar_t* address, std::optional<long> ms) {
  return Probed(CandidateSource::kList, address, ms);
}
ProbedCandidate Dns(const wchar_t* address, std::optional<long> ms) {
  return Probed(CandidateSource::kDns, address, ms);
}

// The order of `candidates` matters: PinsVerdict lets the block stand only when ChooseAddress
// picks index 0, so the name's pin goes first and DNS's answers after it.
NameResult Named(const wchar_t* name, std::vector<ProbedCandidate> candidates) {
  NameResult result;
  result.name = name;
  result.candidates = std::move(candidates);
  // The verdict does not rest on what this stores, because PinsVerdict runs ChooseAddress on the
  // candidates again.
  Choose(result);
  return result;
}

// The raw name's pin verified, which most rows share.
NameResult RawVerified() {
  return Named(L"raw.githubusercontent.com", {Pin(L"185.199.108.133", 30)});
}

// The times show where a pin stops standing. For a first pin, 55 ms against an answer's 50 stands
// and 450 against 50 is beaten; an answer of the other family counts too, 20 against 200. A
// further pin is measured only within its own family: 300 against 45 is beaten, 50 against 45
// stands.
TEST(DecideRefreshTest, KeepsTheBlockOnlyWhileEveryPageNamePinVerifiesAndNoneIsBeaten) {
  // The rows also fix the order of the checks. A failed pin is reported before any times are
  // compared, even when a DNS answer verified. When two page names fail, the one earlier in
  // kPageNames is named, whatever the order of the results. A failed pin of a name outside that
  // table decides nothing, and a block holding only such names gives kNoPageName, while no results
  // at all give kWithoutBlock.
  const struct {
    const char* name;
    std::vector<NameResult> results;
    RefreshDecision decision;
  } cases[] = {
      {"every_pin_verified_dns_slower",
       {Named(L"github.com", {Pin(L"140.82.112.3", 40), Dns(L"20.205.243.166", 80)}),
        RawVerified()},
       {RefreshVerdict::kUnchanged}},
      {"dns_faster_but_not_clearly",
       {Named(L"github.com", {Pin(L"140.82.112.3", 55), Dns(L"20.205.243.166", 50)}),
        RawVerified()},
       {RefreshVerdict::kUnchanged}},
      {"dns_answer_failed_pin_verified",
       {Named(L"github.com", {Pin(L"140.82.112.3", 40), Dns(L"20.205.243.166", std::nullopt)}),
        RawVerified()},
       {RefreshVerdict::kUnchanged}},
      {"other_name_failed_decides_nothing",
       {Named(L"github.com", {Pin(L"140.82.112.3", 40)}), RawVerified(),
        Named(L"github.global.ssl.fastly.net", {Pin(L"151.101.1.194", std::nullopt)})},
       {RefreshVerdict::kUnchanged}},
      {"page_name_pin_failed",
       {Named(L"github.com", {Pin(L"140.82.112.3", std::nullopt), Dns(L"20.205.243.166", 50)}),
        RawVerified()},
       {RefreshVerdict::kPinFailed, L"github.com"}},
      {"page_name_pin_failed_and_nothing_else_verified",
       {RawVerified(), Named(L"github.com", {Pin(L"140.82.112.3", std::nullopt)})},
       {RefreshVerdict::kPinFailed, L"github.com"}},
      {"clearly_faster_dns_answer",
       {Named(L"github.com", {Pin(L"140.82.112.3", 450), Dns(L"20.205.243.166", 50)}),
        RawVerified()},
       {RefreshVerdict::kPinBeaten, L"github.com"}},
      {"clearly_faster_answer_of_the_other_family_beats_the_first_pin",
       {Named(L"github.com", {Pin(L"140.82.112.3", 200), Dns(L"2606:50c0:8000::153", 20)})},
       {RefreshVerdict::kPinBeaten, L"github.com"}},
      {"second_family_pin_failed",
       {Named(L"github.com",
              {Pin(L"140.82.112.3", 40), Pin(L"2606:50c0:8000::153", std::nullopt)})},
       {RefreshVerdict::kPinFailed, L"github.com"}},
      {"second_family_pin_beaten_in_its_family",
       {Named(L"github.com", {Pin(L"140.82.112.3", 40), Pin(L"2606:50c0:8000::153", 300),
                              Dns(L"2606:50c0:8001::153", 45)})},
       {RefreshVerdict::kPinBeaten, L"github.com"}},
      {"second_family_pin_not_clearly_beaten",
       {Named(L"github.com", {Pin(L"140.82.112.3", 40), Pin(L"2606:50c0:8000::153", 50),
                              Dns(L"2606:50c0:8001::153", 45)})},
       {RefreshVerdict::kUnchanged}},
      {"first_page_name_in_page_order_is_named",
       {Named(L"api.github.com", {Pin(L"140.82.112.6", std::nullopt)}),
        Named(L"github.com", {Pin(L"140.82.112.3", std::nullopt)})},
       {RefreshVerdict::kPinFailed, L"github.com"}},
      {"no_block", {}, {RefreshVerdict::kWithoutBlock}},
      {"block_without_page_names",
       {Named(L"github.global.ssl.fastly.net", {Pin(L"151.101.1.194", 20)})},
       {RefreshVerdict::kNoPageName}},
  };
  for (const auto& c : cases) {
    // Names the row in each failure message, as all rows share the same expectations.
    SCOPED_TRACE(c.name);
    const RefreshDecision decision = DecideRefresh(c.results);
    // EXPECT rather than ASSERT, so that one mismatch still lets the other fields and the later
    // rows be checked.
    EXPECT_EQ(decision.verdict, c.decision.verdict);
    EXPECT_EQ(decision.name, c.decision.name);
    // Ties unchanged() to the expected verdict, so it has to be false for every verdict but
    // kUnchanged, including kWithoutBlock and kNoPageName, where no pin failed.
    EXPECT_EQ(decision.unchanged(), c.decision.verdict == RefreshVerdict::kUnchanged);
  }
}

}  // namespace
}  // namespace hostwick
