#include "download/mirror_race.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "download/download_hosts_list.h"

namespace hostwick {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using std::chrono::milliseconds;

// Marks an event as an answer, so a scripted failure cannot use the number 0.
constexpr long kUsable = 0;

// At `at_ms`, attempt `attempt` ends: with a usable answer, or failing with `number`.
struct Event {
  // A case lists its events in rising time, because the test takes them in order and never sorts
  // them.
  int at_ms;
  size_t attempt;
  long number;
};

struct RaceCase {
  const char* name;
  std::vector<Event> events;
  // Addresses that never started have no entry, so this may be shorter than the address list.
  std::vector<int> starts_ms;  // when each attempt that started did, in order
  int winner;                  // -1: the race fails
  int decided_ms;
  long number;                         // the failure's, when it fails
  // Each text is matched from the start of a line but need not reach its end, so a host with the
  // first words of the reason is enough.
  std::vector<std::wstring> in_lines;  // one per address, in order, when it fails
  RacePolicy policy = {};
};

// The limit of 5000 ms falls between the third start at 4000 and the fourth, due at 6000, so two
// addresses are still waiting when it strikes.
const RacePolicy kFiveSecondDeadline{milliseconds(2000), milliseconds(10000), milliseconds(5000)};

const RaceCase kRaceCases[] = {
    {"first_answers", {{300, 0, kUsable}}, {0}, 0, 300, 0, {}},
    {"first_stalls_second_wins_after_2_s", {{2500, 1, kUsable}}, {0, 2000}, 1, 2500, 0, {}},
    // The next one's 2 s count from the start of the one before it, not from the click.
    {"first_fails_at_once_second_starts_at_once",
     {{10, 0, 12029}, {2900, 2, kUsable}}, {0, 10, 2010}, 2, 2900, 0, {}},
    {"first_404_then_a_failure_then_a_winner",
     {{100, 0, 404}, {150, 1, 12007}, {600, 2, kUsable}}, {0, 100, 150}, 2, 600, 0, {}},
    {"all_fail_with_the_first_addresss_number",
     {{5, 0, 12029}, {6, 1, 404}, {7, 2, 12007}, {8, 3, 12045}, {9, 4, kInvalidArgument}},
     {0, 5, 6, 7, 8}, -1, 9, 12029,
     {L"cdn.jsdelivr.net: reason 12029", L"fastly.jsdelivr.net: reason 404",
      L"gcore.jsdelivr.net: reason 12007", L"testingcf.jsdelivr.net: reason 12045",
      L"raw.githubusercontent.com: reason 5"}},
    {"a_later_answer_after_a_usable_one_is_ignored",
     {{2500, 1, kUsable}, {2600, 0, kUsable}}, {0, 2000}, 1, 2500, 0, {}},
    {"a_failure_after_a_usable_one_changes_nothing",
     {{2500, 1, kUsable}, {2600, 0, 12030}}, {0, 2000}, 1, 2500, 0, {}},
    {"every_address_stalled_each_given_10_s",
     {}, {0, 2000, 4000, 6000, 8000}, -1, 18000, kNoAnswerInTime,
     {L"cdn.jsdelivr.net: No answer within the address's",
      L"fastly.jsdelivr.net: No answer within the address's",
      L"gcore.jsdelivr.net: No answer within the address's",
      L"testingcf.jsdelivr.net: No answer within the address's",
      L"raw.githubusercontent.com: No answer within the address's"}},
    {"the_deadline_ends_what_still_runs_and_what_never_started",
     {}, {0, 2000, 4000}, -1, 5000, kNoAnswerInTime,
     {L"cdn.jsdelivr.net: No answer within the download's",
      L"fastly.jsdelivr.net: No answer within the download's",
      L"gcore.jsdelivr.net: No answer within the download's",
      L"testingcf.jsdelivr.net: No answer within the download's",
      L"raw.githubusercontent.com: No answer within the download's"},
     kFiveSecondDeadline},
};

class MirrorRaceTest : public ::testing::TestWithParam<RaceCase> {};

// Plays the case's events against the race on a simulated clock, jumping from each moment the
// race asks to be woken at, or an event is due, to the next.
TEST_P(MirrorRaceTest, StartsWinsAndFailsOnTime) {
  const RaceCase& c = GetParam();
  std::vector<Text> hosts;
  for (TextView address : HostsListAddresses) hosts.push_back(HostOf(address));
  MirrorRace race(hosts, c.policy, milliseconds(0));

  std::map<size_t, int> started;
  std::set<size_t> stopped;
  int now = 0;
  auto update = [&] {
    const MirrorRace::Actions actions = race.Update(milliseconds(now));
    for (size_t index : actions.start) {
      EXPECT_EQ(started.count(index), 0u) << "attempt " << index << " started twice";
      started[index] = now;
    }
    stopped.insert(actions.stop.begin(), actions.stop.end());
  };
  update();
  size_t next_event = 0;
  for (int steps = 0; !race.winner() && !race.failure(); ++steps) {
    ASSERT_LT(steps, 1000) << "the race stopped moving at " << now << " ms";
    const std::optional<milliseconds> wake = race.NextWake();
    ASSERT_TRUE(wake) << "an undecided race must say when to look again";
    ASSERT_GE(wake->count(), now) << "asked to be woken in the past";
    const int event_at =
        next_event < c.events.size() ? c.events[next_event].at_ms : std::numeric_limits<int>::max();
    if (event_at <= wake->count()) {
      now = event_at;
      const Event& event = c.events[next_event++];
      if (event.number == kUsable) {
        race.Succeeded(event.attempt);
      } else {
        race.Failed(event.attempt, Failure(event.number, "reason"));
      }
    } else {
      now = static_cast<int>(wake->count());
    }
    update();
    ASSERT_LE(now, 60000) << "the race never ended";
  }
  const int decided = now;
  // Events after the decision are still delivered and must change nothing.
  for (; next_event < c.events.size(); ++next_event) {
    const Event& event = c.events[next_event];
    now = event.at_ms;
    if (event.number == kUsable) race.Succeeded(event.attempt);
    else race.Failed(event.attempt, Failure(event.number, "late"));
    update();
  }

  std::vector<int> starts;
  for (const auto& [index, at] : started) starts.push_back(at);
  EXPECT_THAT(starts, ElementsAreArray(c.starts_ms));
  EXPECT_EQ(decided, c.decided_ms);
  if (c.winner >= 0) {
    ASSERT_TRUE(race.winner());
    EXPECT_EQ(*race.winner(), static_cast<size_t>(c.winner));
    EXPECT_FALSE(race.failure());
    // Every other attempt still running was told to stop.
    for (const auto& [index, at] : started) {
      if (static_cast<int>(index) == c.winner) continue;
      const bool ended_by_itself = std::any_of(c.events.begin(), c.events.end(), [&](const Event& e) {
        return e.attempt == index && e.at_ms <= c.decided_ms;
      });
      if (!ended_by_itself) {
        EXPECT_TRUE(stopped.count(index)) << "attempt " << index;
      }
    }
    EXPECT_FALSE(stopped.count(static_cast<size_t>(c.winner)));
  } else {
    EXPECT_FALSE(race.winner());
    ASSERT_TRUE(race.failure());
    EXPECT_EQ(race.failure()->number(), c.number);
    // Each address's try, in order: its host and why it failed.
    const std::vector<Failure>& causes = race.failure()->causes();
    ASSERT_EQ(causes.size(), c.in_lines.size());
    for (size_t i = 0; i < causes.size(); ++i) {
      const std::string note = causes[i].note();
      const Text line = causes[i].subject() + L": " + Text(note.begin(), note.end()) + L" " +
                        DecimalText(causes[i].number());
      EXPECT_TRUE(line.starts_with(c.in_lines[i]))
          << "try " << i << " is \"" << std::string(line.begin(), line.end()) << "\"";
    }
  }
}

// The case name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scenarios, MirrorRaceTest, ::testing::ValuesIn(kRaceCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace hostwick
