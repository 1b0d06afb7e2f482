/*
 * Checks the reports made from probe results: verdict, counts, measured figure, check table and
 * moved names. Small helpers build candidates from literal addresses, times and sources, and
 * `Name` runs the real `Choose` over them, so the expectations also depend on the update's rule
 * for when one address beats another. `PrintTo` stands outside the unnamed namespaces so that
 * GoogleTest finds it by argument-dependent lookup when it prints a `NameChange`.
 */
#include "proof/probe_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace hostwick {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using std::chrono::milliseconds;

// The text must parse, as the optional is dereferenced unchecked.
IpAddress Ip(const char* text) { return *ParseIpAddress(text); }

// Tagged as the list's own address; wrap it in `FromDns` or `InBlock` for another source.
ProbedCandidate Verified(const char* address, long ms) {
  return {Candidate{Ip(address), CandidateSource::kList}, ProbeOutcome{milliseconds(ms)}};
}
// The default source is DNS, unlike `Verified`. A test that goes by source, such as the one for
// `CheckRows`, has to pass kList for a failed address of the file, or the pair gets no row.
ProbedCandidate Failed(const char* address, NetFault kind,
                       CandidateSource source = CandidateSource::kDns) {
  return {Candidate{Ip(address), source}, ProbeOutcome{std::nullopt, kind, 1}};
}
// Takes the candidate by value and changes only the source, so address and outcome stay as built.
ProbedCandidate FromDns(ProbedCandidate candidate) {
  candidate.candidate.source = CandidateSource::kDns;
  return candidate;
}

// A name with its candidates, chosen by the update's rule.
NameResult Name(const wchar_t* name, std::vector<ProbedCandidate> candidates) {
  // `Choose` fills in the decision, so a case states only what was probed and never sets the
  // winner by hand.
  NameResult result{name, std::move(candidates), std::nullopt, std::nullopt};
  Choose(result);
  return result;
}

// The verdict turns on the page names present in the list and on whether they were tried. With
// github.com dead and api.github.com untried, nothing verified, yet the verdict stays at
// kPageNamesFailed because one deciding name had no attempt. In a list without page names, one
// tried name is enough for kNoDirectConnection.
TEST(Summarize, SaysSuccessOnlyWhenEveryPageNameTheListNamesVerified) {
  const auto dead = [](const wchar_t* name) {
    return Name(name, {Failed("140.82.112.3", NetFault::kTimedOut)});
  };
  const auto alive = [](const wchar_t* name) { return Name(name, {Verified("140.82.112.3", 50)}); };
  // Has the same shape as a failure except for `probed`, which must be cleared before `Name` runs
  // `Choose`.
  const auto untried = [](const wchar_t* name) {
    ProbedCandidate never = Failed("140.82.112.3", NetFault::kOther);
    never.probed = false;
    return Name(name, {never});
  };
  const struct {
    const char* what;
    std::vector<NameResult> results;
    ProbeVerdict verdict;
    // Expected in `kPageNames` order, not list order: api.github.com comes first in one list but
    // second here.
    std::vector<Text> failed_pages;
    // Expected in list order, and without any page name.
    std::vector<Text> unverified;
  } cases[] = {
      {"all verified", {alive(L"github.com"), alive(L"api.github.com"), alive(L"gist.github.com")},
       ProbeVerdict::kPagesVerified, {}, {}},
      {"a page name the list lacks does not count",
       {alive(L"github.com")}, ProbeVerdict::kPagesVerified, {}, {}},
      {"another name failing does not cry wolf",
       {alive(L"github.com"), dead(L"github.map.fastly.net"), dead(L"collector.github.com")},
       ProbeVerdict::kPagesVerified, {}, {L"github.map.fastly.net", L"collector.github.com"}},
      {"page names failing, named in the page order",
       {dead(L"api.github.com"), alive(L"gist.github.com"), dead(L"github.com"),
        dead(L"codeload.github.com")},
       ProbeVerdict::kPageNamesFailed, {L"github.com", L"api.github.com"}, {L"codeload.github.com"}},
      {"every probe failed",
       {dead(L"github.com"), dead(L"gist.github.com")},
       ProbeVerdict::kNoDirectConnection, {L"github.com"}, {L"gist.github.com"}},
      {"nothing verified, but a page name was never tried: no word of a proxy",
       {dead(L"github.com"), untried(L"api.github.com"), dead(L"gist.github.com")},
       ProbeVerdict::kPageNamesFailed, {L"github.com", L"api.github.com"}, {L"gist.github.com"}},
      {"nothing tried at all",
       {untried(L"github.com"), untried(L"gist.github.com")},
       ProbeVerdict::kPageNamesFailed, {L"github.com"}, {L"gist.github.com"}},
      {"a list without page names whose every probe failed",
       {dead(L"gist.github.com"), dead(L"codeload.github.com")},
       ProbeVerdict::kNoDirectConnection, {}, {L"gist.github.com", L"codeload.github.com"}},
  };
  // Each expectation carries the case's description, as the line number is the same for all of
  // them.
  for (const auto& test : cases) {
    const ProbeSummary summary = Summarize(test.results);
    EXPECT_EQ(summary.verdict, test.verdict) << test.what;
    EXPECT_EQ(summary.failed_page_names, test.failed_pages) << test.what;
    EXPECT_EQ(summary.unverified_names, test.unverified) << test.what;
  }
}

// Three names with two addresses each give 6 probed; only the raw.githubusercontent.com pair
// fails, which leaves 4 verified.
TEST(Summarize, CountsTheAddressesAndTheReplacedNames) {
  const std::vector<NameResult> results{
      Name(L"github.com", {Verified("140.82.112.3", 257), Verified("20.205.243.166", 95)}),
      Name(L"api.github.com", {Verified("140.82.112.6", 90), Verified("20.205.243.168", 85)}),
      Name(L"raw.githubusercontent.com",
           {Failed("185.199.108.133", NetFault::kReset),
            Failed("185.199.109.133", NetFault::kWrongName)})};
  const ProbeSummary summary = Summarize(results);
  EXPECT_EQ(summary.addresses, 6u);
  EXPECT_EQ(summary.verified_addresses, 4u);
  // Only github.com moves, from 257 ms to 95 ms. For api.github.com, 85 ms against 90 ms is too
  // small a gain to leave the incumbent.
  EXPECT_EQ(summary.replaced, 1u);
  EXPECT_THAT(summary.failed_page_names, ElementsAre(L"raw.githubusercontent.com"));
  // github.com's chosen address, the faster one.
  EXPECT_EQ(summary.measured_name, L"github.com");
  EXPECT_EQ(summary.measured_handshake, milliseconds(95));
}

// The figure the success gives: the first page name, in kPageNames's order, that verified,
// else the list's first name that did, at its chosen address's time.
TEST(Summarize, MeasuresThePageNameThatMattersMost) {
  // All names can share one address here, because only the name and the time are compared.
  const auto dead = [](const wchar_t* name) {
    return Name(name, {Failed("140.82.112.3", NetFault::kTimedOut)});
  };
  const auto alive = [](const wchar_t* name, long ms) {
    return Name(name, {Verified("140.82.112.3", ms)});
  };
  // Speed does not pick the name. In the first case github.com wins at 18 ms over 7 ms and 9 ms
  // because it leads the page names; in the third, gist.github.com at 7 ms beats
  // codeload.github.com at 5 ms because it comes earlier in the list.
  const struct {
    const char* what;
    std::vector<NameResult> results;
    Text name;
    std::optional<milliseconds> handshake;
  } cases[] = {
      {"github.com, wherever the list has it",
       {alive(L"gist.github.com", 7), alive(L"api.github.com", 9), alive(L"github.com", 18)},
       L"github.com", milliseconds(18)},
      {"the next page name when github.com failed",
       {dead(L"github.com"), alive(L"gist.github.com", 7), alive(L"raw.githubusercontent.com", 30)},
       L"raw.githubusercontent.com", milliseconds(30)},
      {"no page name verified: the first that did",
       {dead(L"github.com"), alive(L"gist.github.com", 7), alive(L"codeload.github.com", 5)},
       L"gist.github.com", milliseconds(7)},
      {"nothing verified", {dead(L"github.com")}, L"", std::nullopt},
  };
  for (const auto& test : cases) {
    // The name and the time must come from the same result, so both are checked for each case.
    const ProbeSummary summary = Summarize(test.results);
    EXPECT_EQ(summary.measured_name, test.name) << test.what;
    EXPECT_EQ(summary.measured_handshake, test.handshake) << test.what;
  }
}

TEST(CheckRows, GivesEachPairOfTheFileItsProbeAndTheNameABetterOne) {
  // Eight candidates, of which five have the list as their source: two for github.com and one for
  // each other name. Those five become the rows, in this order.
  const std::vector<NameResult> results{
      Name(L"github.com",
           {Verified("140.82.112.3", 257), Failed("2606:50c0:8000::154", NetFault::kReset,
                                                  CandidateSource::kList),
            FromDns(Verified("20.205.243.166", 95))}),
      Name(L"api.github.com", {Verified("140.82.112.6", 90), FromDns(Verified("20.205.243.168", 85))}),
      Name(L"raw.githubusercontent.com",
           {Failed("185.199.108.133", NetFault::kRefused, CandidateSource::kList),
            FromDns(Verified("185.199.110.133", 300))}),
      Name(L"gist.github.com",
           {Failed("140.82.112.4", NetFault::kWrongName, CandidateSource::kList)})};
  const std::vector<CheckRow> rows = CheckRows(results);
  // Stops the test on a wrong count, since the lines below index up to rows[4].
  ASSERT_EQ(rows.size(), 5u);

  EXPECT_EQ(rows[0].name, L"github.com");
  EXPECT_EQ(rows[0].address, Ip("140.82.112.3"));
  EXPECT_EQ(rows[0].outcome.handshake, milliseconds(257));
  // The better address is the DNS candidate, which has no row of its own.
  EXPECT_EQ(rows[0].better, Ip("20.205.243.166"));
  EXPECT_EQ(rows[0].better_handshake, milliseconds(95));
  // The name's second line in the file is a row of its own, whose failure counts.
  EXPECT_EQ(rows[1].name, L"github.com");
  EXPECT_EQ(rows[1].address, Ip("2606:50c0:8000::154"));
  EXPECT_EQ(rows[1].outcome.failure, NetFault::kReset);
  // Even though the name has a better address, only its first row carries it.
  EXPECT_EQ(rows[1].better, std::nullopt);
  // Faster, but not clearly: no better address.
  EXPECT_EQ(rows[2].better, std::nullopt);
  // The file's address failed: any verified one is better, however slow.
  EXPECT_EQ(rows[3].outcome.failure, NetFault::kRefused);
  EXPECT_EQ(rows[3].better, Ip("185.199.110.133"));
  EXPECT_EQ(rows[4].outcome.failure, NetFault::kWrongName);
  // No candidate of this name verified, so there is nothing better to offer.
  EXPECT_EQ(rows[4].better, std::nullopt);

  // The spans are slices of `rows` above: index 0 and index 2 verified, while index 1 was reset
  // and index 3 refused. Adding the second github.com row to the first is therefore enough to turn
  // the answer to false.
  const struct {
    const char* what;
    std::span<const CheckRow> rows;
    bool verified;
  } verdicts[] = {
      {"every row", rows, false},
      {"the first pair alone", std::span(rows).first(1), true},
      {"a name's second pair failing", std::span(rows).first(2), false},
      {"the api row alone", std::span(rows).subspan(2, 1), true},
  };
  for (const auto& v : verdicts) EXPECT_EQ(EveryPairVerified(v.rows), v.verified) << v.what;
  // A check without results gives an empty table, not a placeholder row.
  EXPECT_THAT(CheckRows({}), IsEmpty());
}

}  // namespace

// A change as a failed expectation prints it: "github.com 140.82.112.3 (400 ms) -> 20.205.243.166
// (7 ms)", the old address's failure as its kind's number.
void PrintTo(const NameChange& change, std::ostream* out) {
  // Narrows each wide character to a char, which is enough for the ASCII names and addresses used
  // here.
  const auto ascii = [](const Text& text) { return std::string(text.begin(), text.end()); };
  *out << ascii(change.name) << " " << ascii(AddressText(change.old_address)) << " (";
  // The handshake is present only for a verified probe, so its absence selects the failure form.
  if (change.old_outcome.handshake) {
    *out << change.old_outcome.handshake->count() << " ms";
  } else {
    *out << "failed, kind " << static_cast<int>(change.old_outcome.failure);
  }
  *out << ") -> " << ascii(AddressText(change.new_address)) << " (" << change.new_handshake.count()
       << " ms)";
}

namespace {

// Marks the address as the one the current block holds, which `Changes` prefers over the list's as
// the starting point.
ProbedCandidate InBlock(ProbedCandidate candidate) {
  candidate.candidate.source = CandidateSource::kCurrentBlock;
  return candidate;
}

// Each moved name's before and after: the block's address when the block had one the list
// lacks, else the list's own; a name that stays where it was is no change.
TEST(Changes, SetsEachMovedNamesOldAddressAndResultBesideItsNewOne) {
  // The number 1 has to match what `Failed` puts in, because comparing two changes compares the
  // outcome's number as well.
  const ProbeOutcome timed_out{std::nullopt, NetFault::kTimedOut, 1};
  const struct {
    const char* what;
    NameResult result;
    std::vector<NameChange> changes;
  } cases[] = {
      {"no block: the list's slow address gives way to DNS's",
       Name(L"github.com", {Verified("140.82.112.3", 400), FromDns(Verified("20.205.243.166", 7))}),
       {{L"github.com", Ip("140.82.112.3"), ProbeOutcome{milliseconds(400)},
         Ip("20.205.243.166"), milliseconds(7)}}},
      {"the block's dead address gives way to the list's",
       Name(L"github.com", {Verified("140.82.112.3", 30),
                            InBlock(Failed("140.82.113.4", NetFault::kTimedOut))}),
       {{L"github.com", Ip("140.82.113.4"), timed_out, Ip("140.82.112.3"), milliseconds(30)}}},
      {"the block's dead address gives way to DNS's, the list's too slow",
       Name(L"github.com", {Verified("140.82.112.3", 400),
                            InBlock(Failed("140.82.113.4", NetFault::kTimedOut)),
                            FromDns(Verified("20.205.243.166", 7))}),
       {{L"github.com", Ip("140.82.113.4"), timed_out, Ip("20.205.243.166"), milliseconds(7)}}},
      {"the block's address stays, faster than the list's",
       Name(L"github.com", {Verified("140.82.112.3", 400), InBlock(Verified("140.82.113.4", 20))}),
       {}},
      {"the list's address stays, the block's being the same",
       Name(L"api.github.com", {Verified("140.82.112.6", 90), FromDns(Verified("20.205.243.168", 85))}),
       {}},
      {"nothing verified: nothing moved",
       Name(L"gist.github.com", {Failed("140.82.112.4", NetFault::kReset, CandidateSource::kList),
                                 InBlock(Failed("140.82.113.4", NetFault::kTimedOut))}),
       {}},
  };
  for (const auto& test : cases) {
    // A span over the one result lets each case be checked alone before all are joined below.
    EXPECT_EQ(Changes(std::span(&test.result, 1)), test.changes) << test.what;
  }
  // The names in their order, only the moved ones.
  std::vector<NameResult> results;
  // The first three cases move their name and the last three do not, so the joined run must give
  // exactly three changes.
  for (const auto& test : cases) results.push_back(test.result);
  const std::vector<NameChange> changes = Changes(results);
  ASSERT_EQ(changes.size(), 3u);
  // All three changes are for github.com, so they are told apart by address and not by name.
  EXPECT_EQ(changes[0].new_address, Ip("20.205.243.166"));
  EXPECT_EQ(changes[1].new_address, Ip("140.82.112.3"));
  EXPECT_EQ(changes[2].old_address, Ip("140.82.113.4"));
}

}  // namespace
}  // namespace hostwick
