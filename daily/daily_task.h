#pragma once

#include <optional>
#include <vector>

#include "platform/task_scheduler.h"
#include "platform/text.h"

namespace hostwick {

// The Task Scheduler folder and name of the daily update's task: "\Hostwick\Daily update".
inline constexpr TextView DailyTaskFolder = L"\\Hostwick";
inline constexpr TextView DailyTaskName = L"Daily update";

// Returns `value` in decimal with at least two digits, as the task's times and the menu show it.
Text TwoDigits(int value);

// What the daily update's task is made from.
struct DailyTaskDetails {
  Text program;   // full path of the copy the task starts
  Text arguments;  // what it passes to the program: the update's switch, as the program reads it
  Text user_sid;  // the user whose logon starts it and whose interactive token it runs with
  LocalTime start;  // the first run; then every day at that time
};

// The task's definition in the Task Scheduler's XML: the program with its arguments; a
// daily trigger at `start`, one a minute after the user's logon and one 10 seconds after each
// connection to a network (the NetworkProfile log's event 10000), so that the network has
// settled; the user's interactive token at the highest run level; a trigger that fires while a
// run is going is ignored, so at most one runs at a time; started when a missed run becomes
// possible, only with a network, stopped after 5 minutes, regardless of idle state or batteries.
Text DailyTaskXml(const DailyTaskDetails& details);

// One action of a task as its definition states it.
struct TaskAction {
  bool exec = false;  // starts a program; anything else (a COM handler, an e-mail) is not
  Text command;       // the program, for exec actions
  Text arguments;
};

// The actions in a task definition's XML. Throws Failure for XML that is not well-formed.
std::vector<TaskAction> TaskActionsOf(TextView task_xml);

// Whether every action of `task_xml` starts `program` with `arguments`, comparing paths as
// Windows does (letter case aside, surrounding quotes aside). An exec action that names no
// program at all (a scheduler that does not report actions back) starts nothing, so it is not
// counted against the task.
bool RunsOnlyDailyUpdateOf(TextView task_xml, TextView program, TextView arguments);

// The time of day the daily trigger of `task_xml` starts at: its StartBoundary as the scheduler
// reports it back ("2027-01-04T09:00:00", with or without a time zone after it); nullopt when
// the definition has no daily trigger or its start is not such a time. Throws Failure for XML
// that is not well-formed.
std::optional<LocalTime> DailyStartOf(TextView task_xml);

}  // namespace hostwick
