#include "proof/address_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace hostwick {
namespace {

using std::chrono::milliseconds;

// A timing: the handshake's in ms, or -1 for a probe that failed.
std::vector<ProbedCandidate> Timed(std::initializer_list<long> timings) {
  std::vector<ProbedCandidate> candidates;
  for (long ms : timings) {
    ProbeOutcome outcome;
    if (ms >= 0) {
      outcome.handshake = milliseconds(ms);
    } else {
      outcome.failure = NetFault::kTimedOut;
    }
    candidates.push_back(ProbedCandidate{Candidate{}, outcome});
  }
  return candidates;
}

// The same, the candidate at `pinned` the current block's.
std::vector<ProbedCandidate> WithPin(std::initializer_list<long> timings, std::size_t pinned) {
  std::vector<ProbedCandidate> candidates = Timed(timings);
  candidates[pinned].candidate.source = CandidateSource::kCurrentBlock;
  return candidates;
}

TEST(ChooseAddress, KeepsTheIncumbentUnlessAnotherIsClearlyFaster) {
  constexpr std::optional<std::size_t> kNone;
  const struct {
    const char* what;
    std::vector<ProbedCandidate> candidates;
    std::optional<std::size_t> chosen;
  } cases[] = {
      {"nothing verified", Timed({-1, -1, -1}), kNone},
      {"no candidates", Timed({}), kNone},
      {"the incumbent alone", Timed({80}), 0},
      {"the incumbent dead, the fastest of the others", Timed({-1, 120, 95, 300}), 2},
      {"the report's case: 257 ms against 95 ms", Timed({257, 95}), 1},
      {"20 % and 10 ms faster, exactly", Timed({100, 80}), 1},
      {"faster by 19 %", Timed({100, 81}), 0},
      {"20 % faster, but only 9 ms", Timed({45, 36}), 0},
      {"10 ms faster, exactly, and 22 %", Timed({45, 35}), 1},
      {"10 ms faster, but only 5 %", Timed({200, 190}), 0},
      {"the fastest of several that are clearly faster", Timed({300, 100, 50, 80}), 2},
      {"of equal ones the earliest", Timed({-1, 60, 60}), 1},
      {"a slower one never", Timed({50, 400}), 0},
      {"a failed fast one never counts", Timed({100, -1}), 0},
      {"the list's dead, the file's pin stays against one a little faster",
       WithPin({-1, 60, 55}, 1), 1},
      {"the list's dead, the file's pin goes for one clearly faster", WithPin({-1, 60, 30}, 1), 2},
      {"the list's dead, the file's pin dead too: the fastest", WithPin({-1, -1, 70, 50}, 1), 3},
      {"the list's own verified: it is the incumbent, not the pin", WithPin({60, 55, 58}, 1), 0},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(ChooseAddress(test.candidates), test.chosen) << test.what;
  }
}

}  // namespace
}  // namespace hostwick
