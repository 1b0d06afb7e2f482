#include "daily/daily_update.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "daily/daily_task.h"
#include "platform/failure.h"
#include "testing/failure_matchers.h"
#include "testing/fake_platform.h"

namespace hostwick {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::FakePlatform;
using testing::ThrowsFailure;

class DailyUpdateTest : public ::testing::Test {
 public:
  DailyUpdateServices services() {
    return {fakes.tasks, fakes.installer, fakes.session, L"/refresh"};
  }

  bool TaskExists() const {
    return fakes.tasks.tasks.count({Text(DailyTaskFolder), Text(DailyTaskName)}) != 0;
  }
  Text TaskXml() const { return fakes.tasks.XmlOf(DailyTaskFolder, DailyTaskName); }
  void RegisterTaskStarting(TextView program) {
    fakes.tasks.tasks[{Text(DailyTaskFolder), Text(DailyTaskName)}] = RegisteredTask{
        DailyTaskXml({Text(program), L"/refresh", L"S-1-5-21-1-2-3-1001", {2026, 1, 1, 8, 0}}),
        std::nullopt};
  }
  // The task as an older version registered it: the installed copy's "/update", on the daily
  // and logon triggers alone.
  void RegisterOlderVersionsTask() {
    Text xml = DailyTaskXml(
        {fakes.installer.path, L"/update", L"S-1-5-21-1-2-3-1001", {2026, 1, 1, 8, 0}});
    const std::size_t from = xml.find(L"<EventTrigger>");
    const std::size_t to = xml.find(L"</EventTrigger>") + std::wstring_view(L"</EventTrigger>").size();
    xml.erase(from, to - from);
    fakes.tasks.tasks[{Text(DailyTaskFolder), Text(DailyTaskName)}] =
        RegisteredTask{xml, std::nullopt};
    fakes.installer.installed = true;
  }

  FakePlatform fakes;
};

TEST_F(DailyUpdateTest, TurningOnInstallsTheCopyThenRegistersTheTaskThatStartsIt) {
  TurnOnDailyUpdate(services());
  EXPECT_THAT(fakes.journal, ElementsAre("copy.install", "tasks.register"));
  EXPECT_TRUE(fakes.installer.installed);
  ASSERT_TRUE(TaskExists());
  EXPECT_TRUE(RunsOnlyDailyUpdateOf(TaskXml(), fakes.installer.path, L"/refresh"));
  EXPECT_THAT(TaskXml(), HasSubstr(L"<UserId>S-1-5-21-1-2-3-1001</UserId>"));
  EXPECT_THAT(TaskXml(), HasSubstr(L"<StartBoundary>2026-12-21T09:00:00</StartBoundary>"));
}

// Goes through four states in turn: no task, the program's own task, a task for another program,
// and a definition that cannot be parsed.
TEST_F(DailyUpdateTest, ReadingReportsTheTaskAndWhetherItStartsTheCopy) {
  EXPECT_FALSE(ReadDailyUpdate(services()).on);

  TurnOnDailyUpdate(services());
  // The fake holds a single task at this point, so begin() is the daily update's.
  fakes.tasks.tasks.begin()->second.last_run = TaskRun{{2026, 12, 22, 9, 0}, 0};
  DailyUpdateState state = ReadDailyUpdate(services());
  EXPECT_TRUE(state.on);
  EXPECT_TRUE(state.runs_installed_copy);
  ASSERT_TRUE(state.last_run);
  EXPECT_EQ(state.last_run->time, (LocalTime{2026, 12, 22, 9, 0}));

  RegisterTaskStarting(L"C:\\Users\\a\\Downloads\\Hostwick.exe");
  state = ReadDailyUpdate(services());
  EXPECT_TRUE(state.on);
  EXPECT_FALSE(state.runs_installed_copy);

  // The elements are never closed, so parsing fails; the reader must answer false and not throw.
  fakes.tasks.reported_xml = L"<Task><Actions>";
  EXPECT_FALSE(ReadDailyUpdate(services()).runs_installed_copy);
}

TEST_F(DailyUpdateTest, ReadingFailsWhenTheSchedulerCannotBeAsked) {
  fakes.tasks.find_failure = Failure(1058, "The service cannot be started.");
  EXPECT_THAT([&] { ReadDailyUpdate(services()); }, ThrowsFailure(1058));
}

// The leading "tasks.find" is how the operation learns whether there is a task to restore should
// removing the copy fail.
TEST_F(DailyUpdateTest, TurningOffDeletesTheTaskThenTheCopy) {
  TurnOnDailyUpdate(services());
  fakes.journal.clear();
  TurnOffDailyUpdate(services());
  EXPECT_THAT(fakes.journal, ElementsAre("tasks.find", "tasks.delete", "copy.remove"));
  EXPECT_FALSE(TaskExists());
  EXPECT_FALSE(fakes.installer.installed);
}

// The running program's own file is left alone, so the journal must end with the deletion of the
// task, without a "copy.remove" even being tried.
TEST_F(DailyUpdateTest, TurningOffFromTheInstalledCopyKeepsIt) {
  TurnOnDailyUpdate(services());
  fakes.installer.running_copy = true;
  fakes.journal.clear();
  TurnOffDailyUpdate(services());
  EXPECT_THAT(fakes.journal, ElementsAre("tasks.find", "tasks.delete"));
  EXPECT_FALSE(TaskExists());
  EXPECT_TRUE(fakes.installer.installed);
}

// Removal does not depend on a task being found; otherwise a copy left behind alone could not be
// cleaned up by turning off.
TEST_F(DailyUpdateTest, TurningOffWhatIsOffSucceedsAndRemovesAStrayCopy) {
  fakes.installer.installed = true;
  TurnOffDailyUpdate(services());
  EXPECT_FALSE(fakes.installer.installed);
  EXPECT_FALSE(TaskExists());
}

// After a failure at any step the system holds either the task with its copy, or neither (or
// exactly what it held before): never a task without its copy, nor a copy that nothing starts.
struct FailureCase {
  const char* what;
  bool on_before;    // task and copy in place before the action
  bool copy_before;  // a copy without a task before the action
  bool turn_on;      // the action: on, or off
  // Arms the fakes with the failure or failures of this case.
  std::function<void(FakePlatform&)> fail;
  // Where the clean-up fails too, this is the number of the first failure: 5 from registering, not
  // 32 from removing.
  long number;  // of the failure reported
  bool task_after;
  bool copy_after;
  // The exact calls in order, including the failed one and those that undo earlier steps.
  std::vector<std::string> journal;
};

// GoogleTest calls this to print the parameter, so a failing case shows its description.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.what; }

const Failure kDenied(5, "Access is denied.");
const Failure kInUse(32, "The file is in use.");

// Adds the case as a parameter while keeping the fixture's fakes and helpers.
class DailyUpdateFailureTest : public DailyUpdateTest,
                               public ::testing::WithParamInterface<FailureCase> {};

// The order of preparation matters: the earlier state is built while the fakes still work, then
// the failure is armed, then the journal is cleared so that it holds the tested action alone.
TEST_P(DailyUpdateFailureTest, LeavesNothingHalfMade) {
  const FailureCase& c = GetParam();
  if (c.on_before) TurnOnDailyUpdate(services());
  if (c.copy_before) fakes.installer.installed = true;
  c.fail(fakes);
  fakes.journal.clear();
  EXPECT_THAT([&] { c.turn_on ? TurnOnDailyUpdate(services()) : TurnOffDailyUpdate(services()); },
              ThrowsFailure(c.number));
  EXPECT_EQ(TaskExists(), c.task_after);
  EXPECT_EQ(fakes.installer.installed, c.copy_after);
  EXPECT_EQ(fakes.journal, c.journal);
}

INSTANTIATE_TEST_SUITE_P(
    EachStep, DailyUpdateFailureTest,
    ::testing::Values(
        FailureCase{"on: the copy cannot be installed", false, false, true,
                    [](FakePlatform& f) { f.installer.install_failure = kDenied; }, 5, false, false,
                    {"copy.install"}},
        FailureCase{"on: the task cannot be registered, so the new copy goes", false, false, true,
                    [](FakePlatform& f) { f.tasks.register_failure = kDenied; }, 5, false, false,
                    {"copy.install", "tasks.register", "copy.remove"}},
        FailureCase{"on: registering fails and the new copy cannot go either", false, false, true,
                    [](FakePlatform& f) {
                      // Both steps fail here, so the new copy has to stay behind; the case fixes
                      // that the undo was tried and that registering is still the failure
                      // reported.
                      f.tasks.register_failure = kDenied;
                      f.installer.remove_failure = kInUse;
                    },
                    5, false, true, {"copy.install", "tasks.register", "copy.remove"}},
        FailureCase{"on again: registering fails, the old task keeps its copy", true, false, true,
                    [](FakePlatform& f) { f.tasks.register_failure = kDenied; }, 5, true, true,
                    {"copy.install", "tasks.register"}},
        FailureCase{"on: a copy was there before and stays", false, true, true,
                    [](FakePlatform& f) { f.tasks.register_failure = kDenied; }, 5, false, true,
                    {"copy.install", "tasks.register"}},
        FailureCase{"off: the task cannot be deleted", true, false, false,
                    [](FakePlatform& f) { f.tasks.delete_failure = kDenied; }, 5, true, true,
                    {"tasks.find", "tasks.delete"}},
        FailureCase{"off: the copy is in use, so the task comes back", true, false, false,
                    [](FakePlatform& f) { f.installer.remove_failure = kInUse; }, 32, true, true,
                    {"tasks.find", "tasks.delete", "copy.remove", "tasks.register"}},
        FailureCase{"off: a stray copy in use, no task to bring back", false, true, false,
                    [](FakePlatform& f) { f.installer.remove_failure = kInUse; }, 32, false, true,
                    {"tasks.find", "tasks.delete", "copy.remove"}}));

TEST_F(DailyUpdateTest, AFailedCleanUpIsReportedWithTheFailureThatCausedIt) {
  fakes.tasks.register_failure = kDenied;
  fakes.installer.remove_failure = kInUse;
  EXPECT_THAT([&] { TurnOnDailyUpdate(services()); },
              ThrowsFailure(kDenied.number(), HasSubstr("could not be removed")));
}

// The rejected words are near misses: too short, too long, with a slash, a digit, and one of the
// right length whose first letter is not ASCII.
TEST(ParseDailySwitchTest, KnowsOnAndOffInAnyLetterCase) {
  struct Case {
    TextView word;
    std::optional<DailySwitch> expected;
  };
  for (const Case& c : {Case{L"on", DailySwitch::kOn}, Case{L"ON", DailySwitch::kOn},
                        Case{L"Off", DailySwitch::kOff}, Case{L"off", DailySwitch::kOff},
                        Case{L"", std::nullopt}, Case{L"o", std::nullopt},
                        Case{L"onn", std::nullopt}, Case{L"/on", std::nullopt},
                        Case{L"1", std::nullopt}, Case{L"\u00F6n", std::nullopt}}) {
    SCOPED_TRACE(::testing::PrintToString(Text(c.word)));
    EXPECT_EQ(ParseDailySwitch(c.word), c.expected);
  }
}

// Unlike the click, the switch does not look at the state first. The second "off" finds neither
// task nor copy and must still succeed.
TEST_F(DailyUpdateTest, TheSwitchTurnsOnAndOffWhateverTheStateBefore) {
  // On twice registers again (and so repairs); off twice is off.
  for (DailySwitch which : {DailySwitch::kOn, DailySwitch::kOn}) {
    EXPECT_TRUE(RunDailySwitch(which, services()));
    EXPECT_TRUE(TaskExists());
    EXPECT_TRUE(fakes.installer.installed);
  }
  for (DailySwitch which : {DailySwitch::kOff, DailySwitch::kOff}) {
    EXPECT_FALSE(RunDailySwitch(which, services()));
    EXPECT_FALSE(TaskExists());
    EXPECT_FALSE(fakes.installer.installed);
  }
}

TEST_F(DailyUpdateTest, TheClickTurnsOffOnlyATaskThatStartsTheCopy) {
  struct Case {
    const char* what;
    std::function<void(DailyUpdateTest&)> before;
    bool task_after;  // and what the click says it turned the daily update to
  };
  const std::vector<Case> cases = {
      {"off: turns on", [](DailyUpdateTest&) {}, true},
      {"on: turns off", [](DailyUpdateTest& t) { TurnOnDailyUpdate(t.services()); },
       false},
      {"a task that starts a copy in Downloads: registers the right one",
       [](DailyUpdateTest& t) { t.RegisterTaskStarting(L"C:\\Users\\a\\Downloads\\Hostwick.exe"); },
       true},
      {"an older version's task of the installed copy: brought up to date",
       [](DailyUpdateTest& t) { t.RegisterOlderVersionsTask(); }, true},
      {"a scheduler that reports no program back (Wine): turns off",
       [](DailyUpdateTest& t) {
         TurnOnDailyUpdate(t.services());
         t.fakes.tasks.reported_xml = L"<Task><Actions><Exec/></Actions></Task>";
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fakes.tasks.tasks.clear();
    fakes.tasks.reported_xml.reset();
    fakes.installer.installed = false;
    c.before(*this);
    EXPECT_EQ(ToggleDailyUpdate(services()), c.task_after);
    EXPECT_EQ(TaskExists(), c.task_after);
    EXPECT_EQ(fakes.installer.installed, c.task_after);
    if (c.task_after) {
      EXPECT_TRUE(RunsOnlyDailyUpdateOf(TaskXml(), fakes.installer.path, L"/refresh"));
      EXPECT_THAT(TaskXml(), HasSubstr(L"<EventTrigger>"));
    }
  }
}

}  // namespace
}  // namespace hostwick
