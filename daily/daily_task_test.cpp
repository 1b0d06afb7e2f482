/*
 * Checks the definition by parsing it and looking at its elements, so that its layout and
 * indentation do not matter. The readers are then fed both the program's own definition, which
 * shows that writer and reader agree, and short handwritten ones for what a scheduler may report
 * back. Most tests start from the same constant details, and a test that needs other values makes
 * its own.
 */
#include "daily/daily_task.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "daily/xml_reader.h"
#include "platform/failure.h"
#include "testing/failure_matchers.h"

namespace hostwick {
namespace {

using ::testing::SizeIs;

// The hour 9 and the minute 5 have one digit each, so the expected boundary in the table below
// also shows the padding. The path holds a blank and is expected back without quotes.
const DailyTaskDetails kDetails{L"C:\\Program Files\\Hostwick\\Hostwick.exe", L"/refresh",
                                L"S-1-5-21-7-8-9-1001", LocalTime{2026, 12, 21, 9, 5}};

// One expected element: the names that lead to it from the root, and the exact text it must hold.
struct Field {
  std::vector<TextView> path;  // below <Task>
  Text value;
};

// Every field the task's behaviour depends on, where the Task Scheduler looks for it.
const std::vector<Field> kFields = {
    {{L"Actions", L"Exec", L"Command"}, L"C:\\Program Files\\Hostwick\\Hostwick.exe"},
    {{L"Actions", L"Exec", L"Arguments"}, L"/refresh"},
    {{L"Triggers", L"CalendarTrigger", L"StartBoundary"}, L"2026-12-21T09:05:00"},
    {{L"Triggers", L"CalendarTrigger", L"Enabled"}, L"true"},
    {{L"Triggers", L"CalendarTrigger", L"ScheduleByDay", L"DaysInterval"}, L"1"},
    {{L"Triggers", L"LogonTrigger", L"UserId"}, L"S-1-5-21-7-8-9-1001"},
    {{L"Triggers", L"LogonTrigger", L"Delay"}, L"PT1M"},
    {{L"Triggers", L"LogonTrigger", L"Enabled"}, L"true"},
    {{L"Triggers", L"EventTrigger", L"Enabled"}, L"true"},
    {{L"Triggers", L"EventTrigger", L"Delay"}, L"PT10S"},
    {{L"Settings", L"MultipleInstancesPolicy"}, L"IgnoreNew"},
    {{L"Principals", L"Principal", L"UserId"}, L"S-1-5-21-7-8-9-1001"},
    {{L"Principals", L"Principal", L"LogonType"}, L"InteractiveToken"},
    {{L"Principals", L"Principal", L"RunLevel"}, L"HighestAvailable"},
    {{L"Settings", L"StartWhenAvailable"}, L"true"},
    {{L"Settings", L"RunOnlyIfNetworkAvailable"}, L"true"},
    {{L"Settings", L"ExecutionTimeLimit"}, L"PT5M"},
    {{L"Settings", L"RunOnlyIfIdle"}, L"false"},
    {{L"Settings", L"IdleSettings", L"StopOnIdleEnd"}, L"false"},
    {{L"Settings", L"DisallowStartIfOnBatteries"}, L"false"},
    {{L"Settings", L"StopIfGoingOnBatteries"}, L"false"},
    {{L"Settings", L"Enabled"}, L"true"},
};

// Takes one Child step for each name and gives null at the first one missing; an empty path gives
// `task` itself.
const XmlElement* At(const XmlElement& task, const std::vector<TextView>& path) {
  const XmlElement* element = &task;
  for (TextView name : path) {
    // The assignment inside the condition is meant: it moves down one level and tests the result
    // at once.
    if (!(element = element->Child(name))) return nullptr;
  }
  return element;
}

// Makes a path readable in a failure message: Triggers, LogonTrigger, Delay becomes
// "/Triggers/LogonTrigger/Delay". The cast to char keeps the names whole because those in the
// table are ASCII.
std::string Describe(const std::vector<TextView>& path) {
  std::string text;
  for (TextView name : path) {
    text += '/';
    for (wchar_t c : name) text.push_back(static_cast<char>(c));
  }
  return text;
}

TEST(DailyTaskXmlTest, HoldsEveryFieldWhereTheSchedulerReadsIt) {
  const XmlElement task = ParseXml(DailyTaskXml(kDetails));
  EXPECT_EQ(task.name, L"Task");
  for (const Field& field : kFields) {
    // The same two checks run for each field, so without the trace a failure would not say which
    // field it was.
    SCOPED_TRACE(Describe(field.path));
    const XmlElement* element = At(task, field.path);
    // Must be an ASSERT, since the next line reads through the pointer. It ends the whole test, so
    // the fields after a missing one are not looked at in that run.
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text, field.value);
  }
}

// The field table looks up elements by name and would not notice an extra one. Counting the
// children catches a second action, a fourth trigger or another principal.
TEST(DailyTaskXmlTest, HasOneProgramToStartAndExactlyTheThreeTriggers) {
  const XmlElement task = ParseXml(DailyTaskXml(kDetails));
  ASSERT_NE(task.Child(L"Actions"), nullptr);
  EXPECT_THAT(task.Child(L"Actions")->children, SizeIs(1));
  ASSERT_NE(task.Child(L"Triggers"), nullptr);
  // The lines below index up to 2, so a wrong count has to stop the test here.
  ASSERT_THAT(task.Child(L"Triggers")->children, SizeIs(3));
  EXPECT_EQ(task.Child(L"Triggers")->children[0].name, L"CalendarTrigger");
  EXPECT_EQ(task.Child(L"Triggers")->children[1].name, L"LogonTrigger");
  EXPECT_EQ(task.Child(L"Triggers")->children[2].name, L"EventTrigger");
  ASSERT_NE(task.Child(L"Principals"), nullptr);
  EXPECT_THAT(task.Child(L"Principals")->children, SizeIs(1));
}

// The network trigger's subscription is an event query of its own, escaped inside the task's
// XML: read back, it selects event 10000 of the NetworkProfile log, and nothing else.
TEST(DailyTaskXmlTest, TheNetworkTriggerSelectsTheConnectionEventOfTheNetworkProfileLog) {
  const XmlElement task = ParseXml(DailyTaskXml(kDetails));
  const XmlElement* subscription = task.Find({L"Triggers", L"EventTrigger", L"Subscription"});
  ASSERT_NE(subscription, nullptr);
  // The first parse has already turned the escaped text back into markup, so the subscription is
  // now an XML document that can be parsed by itself.
  const XmlElement query = ParseXml(subscription->text);
  EXPECT_EQ(query.name, L"QueryList");
  ASSERT_THAT(query.children, SizeIs(1));
  const XmlElement* select = query.Find({L"Query", L"Select"});
  ASSERT_NE(select, nullptr);
  const Text log = L"Microsoft-Windows-NetworkProfile/Operational";
  // Query carries an Id beside its Path, hence Contains; Select must have the Path and no other
  // attribute, hence ElementsAre.
  EXPECT_THAT(query.children[0].attributes, ::testing::Contains(std::pair(Text(L"Path"), log)));
  EXPECT_THAT(select->attributes, ::testing::ElementsAre(std::pair(Text(L"Path"), log)));
  EXPECT_EQ(select->text,
            L"*[System[Provider[@Name='Microsoft-Windows-NetworkProfile'] and EventID=10000]]");
}

// Actions name their principal through Context, which has to equal that principal's id. The two
// values are compared with each other and not with a fixed word, so renaming both together keeps
// the test passing.
TEST(DailyTaskXmlTest, TheActionsRunAsThePrincipal) {
  const XmlElement task = ParseXml(DailyTaskXml(kDetails));
  const XmlElement* principal = task.Find({L"Principals", L"Principal"});
  const XmlElement* actions = task.Child(L"Actions");
  ASSERT_NE(principal, nullptr);
  ASSERT_NE(actions, nullptr);
  // Exactly one attribute each, which makes the index 0 below valid and unambiguous.
  ASSERT_THAT(principal->attributes, SizeIs(1));
  ASSERT_THAT(actions->attributes, SizeIs(1));
  EXPECT_EQ(principal->attributes[0].first, L"id");
  EXPECT_EQ(actions->attributes[0].first, L"Context");
  EXPECT_EQ(actions->attributes[0].second, principal->attributes[0].second);
}

TEST(DailyTaskXmlTest, StartBoundaryIsPaddedLocalTimeWithoutAZone) {
  struct Case {
    LocalTime time;
    TextView boundary;
  };
  // The first case needs padding in each field but the year, the second has the highest month,
  // day, hour and minute, and the third is midnight, which must come out as 00:00 and not as an
  // empty time.
  for (const Case& c : {Case{{2027, 1, 2, 3, 4}, L"2027-01-02T03:04:00"},
                        Case{{2026, 12, 31, 23, 59}, L"2026-12-31T23:59:00"},
                        Case{{2026, 3, 29, 0, 0}, L"2026-03-29T00:00:00"}}) {
    DailyTaskDetails details = kDetails;
    details.start = c.time;
    const XmlElement task = ParseXml(DailyTaskXml(details));
    const XmlElement* boundary = task.Find({L"Triggers", L"CalendarTrigger", L"StartBoundary"});
    ASSERT_NE(boundary, nullptr);
    EXPECT_EQ(boundary->text, c.boundary);
  }
}

// The window says when the task runs from the definition the scheduler reports back: the
// program's own, or one the scheduler rewrote with a zone.
TEST(DailyStartOfTest, ReadsTheDailyTriggersStart) {
  // The round trip: what StartBoundary writes, DailyStartOf must read back as the same time.
  EXPECT_EQ(DailyStartOf(DailyTaskXml(kDetails)), kDetails.start);
  // The logon trigger stands first, so a reader that simply took the first trigger would find no
  // start here.
  const auto with_start = [](TextView boundary) {
    return L"<Task><Triggers><LogonTrigger/><CalendarTrigger><StartBoundary>" + Text(boundary) +
           L"</StartBoundary></CalendarTrigger></Triggers></Task>";
  };
  struct Case {
    TextView boundary;
    std::optional<LocalTime> start;
  };
  // The first two keep 08:07 whatever the zone says, the second also with blanks around it. The
  // others each break one rule: a blank in place of the T, an hour above 23, 13 characters where
  // at least 16 are needed, and a letter among the month's digits.
  const Case cases[] = {
      {L"2027-01-04T08:07:00+08:00", LocalTime{2027, 1, 4, 8, 7}},
      {L" 2027-01-04T08:07:00Z ", LocalTime{2027, 1, 4, 8, 7}},
      {L"2027-01-04 08:07:00", std::nullopt},
      {L"2027-01-04T24:07:00", std::nullopt},
      {L"2027-01-04T08", std::nullopt},
      {L"2027-0a-04T08:07:00", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DailyStartOf(with_start(c.boundary)), c.start)
        << ::testing::PrintToString(Text(c.boundary));
  }
  // A missing daily trigger is an ordinary answer, nullopt; XML that is cut off, as in the next
  // line, is a Failure instead.
  EXPECT_EQ(DailyStartOf(L"<Task><Triggers><LogonTrigger/></Triggers></Task>"), std::nullopt);
  EXPECT_THAT([] { DailyStartOf(L"<Task>"); }, testing::ThrowsFailure(kInvalidArgument));
}

TEST(DailyTaskXmlTest, CharactersXmlReservesInThePathOrUserSurviveAsThemselves) {
  // A folder may be named "R&D <x>"; written unescaped, the task would not even register.
  const DailyTaskDetails details{L"D:\\R&D <x>\\'a\"\\Hostwick.exe", kDetails.arguments,
                                 L"DOM\\a&b", kDetails.start};
  const Text xml = DailyTaskXml(details);
  const XmlElement task = ParseXml(xml);
  const XmlElement* command = task.Find({L"Actions", L"Exec", L"Command"});
  const XmlElement* user = task.Find({L"Principals", L"Principal", L"UserId"});
  ASSERT_NE(command, nullptr);
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(command->text, details.program);
  EXPECT_EQ(user->text, details.user_sid);
  // Looks at the raw text as well, so that the test does not depend on how ParseXml would treat a
  // bare ampersand.
  EXPECT_EQ(xml.find(L"R&D"), Text::npos);
}

// The counterpart of the field test: the command and arguments come back through TaskActionsOf
// just as they went in.
TEST(TaskActionsTest, ReadsBackTheActionsOfTheDefinition) {
  const std::vector<TaskAction> actions = TaskActionsOf(DailyTaskXml(kDetails));
  ASSERT_THAT(actions, SizeIs(1));
  EXPECT_TRUE(actions[0].exec);
  EXPECT_EQ(actions[0].command, kDetails.program);
  EXPECT_EQ(actions[0].arguments, L"/refresh");
}

// This XML is well-formed, so the Failure comes from the check of the root's name and not from the
// parser.
TEST(TaskActionsTest, RootOtherThanTaskIsRefused) {
  EXPECT_THAT([] { TaskActionsOf(L"<Job><Actions/></Job>"); },
              testing::ThrowsFailure(kInvalidArgument));
}

// Wraps `actions` in the least a task needs around them. The text goes in unescaped because it is
// markup itself, so a case has to escape any reserved character it wants to use.
Text TaskWithActions(TextView actions) {
  return L"<?xml version=\"1.0\"?>"
         L"<Task xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">"
         L"<Actions Context=\"Author\">" + Text(actions) + L"</Actions></Task>";
}

TEST(RunsOnlyDailyUpdateOfTest, TellsTheInstalledCopysUpdateFromAnythingElse) {
  const TextView program = L"C:\\Program Files\\Hostwick\\Hostwick.exe";
  struct Case {
    const char* what;
    Text xml;
    bool expected;
  };
  // The first four are accepted and all the rest refused. The path ending in ".bat" already
  // differs in length. In the case with a second program the first action matches, so it shows
  // that the loop goes on to the later ones. The COM handler is refused for its kind, before any
  // path is compared.
  const std::vector<Case> cases = {
      {"its own definition", DailyTaskXml(kDetails), true},
      {"the path in other letter case",
       TaskWithActions(L"<Exec><Command>c:\\program files\\HOSTWICK\\hostwick.EXE</Command>"
                       L"<Arguments>/refresh</Arguments></Exec>"), true},
      {"the path in quotes, blanks around",
       TaskWithActions(L"<Exec><Command> \"C:\\Program Files\\Hostwick\\Hostwick.exe\" </Command>"
                       L"<Arguments> /refresh </Arguments></Exec>"), true},
      {"an exec that names nothing, as Wine reports every action", TaskWithActions(L"<Exec/>"),
       true},
      {"the copy in Downloads",
       TaskWithActions(L"<Exec><Command>C:\\Users\\a\\Downloads\\Hostwick.exe</Command>"
                       L"<Arguments>/refresh</Arguments></Exec>"), false},
      {"a path that only begins like the copy's",
       TaskWithActions(L"<Exec><Command>C:\\Program Files\\Hostwick\\Hostwick.exe.bat</Command>"
                       L"<Arguments>/refresh</Arguments></Exec>"), false},
      {"an older version's task, which ran the update without the re-proof",
       TaskWithActions(L"<Exec><Command>C:\\Program Files\\Hostwick\\Hostwick.exe</Command>"
                       L"<Arguments>/update</Arguments></Exec>"), false},
      {"other arguments",
       TaskWithActions(L"<Exec><Command>C:\\Program Files\\Hostwick\\Hostwick.exe</Command>"
                       L"<Arguments>/remove</Arguments></Exec>"), false},
      {"no arguments",
       TaskWithActions(
           L"<Exec><Command>C:\\Program Files\\Hostwick\\Hostwick.exe</Command></Exec>"),
       false},
      {"a second program after the copy",
       TaskWithActions(L"<Exec><Command>C:\\Program Files\\Hostwick\\Hostwick.exe</Command>"
                       L"<Arguments>/refresh</Arguments></Exec>"
                       L"<Exec><Command>C:\\Users\\a\\x.exe</Command></Exec>"), false},
      {"a COM handler", TaskWithActions(L"<ComHandler><ClassId>{0}</ClassId></ComHandler>"),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Program and arguments are the same for each case, so only the definition decides the result.
    EXPECT_EQ(RunsOnlyDailyUpdateOf(c.xml, program, L"/refresh"), c.expected);
  }
}

}  // namespace
}  // namespace hostwick
