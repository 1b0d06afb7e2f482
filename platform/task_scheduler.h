#pragma once

#include <optional>

#include "platform/text.h"

namespace hostwick {

// A moment on the local clock, to the minute.
struct LocalTime {
  int year = 0;
  int month = 0;  // 1-12
  int day = 0;    // 1-31
  int hour = 0;   // 0-23
  int minute = 0;

  friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

// When a task last started and what it reported.
struct TaskRun {
  LocalTime time;
  long result = 0;  // the program's exit code, or a Task Scheduler status such as "still running"
};

// What the Task Scheduler keeps of a registered task.
struct RegisteredTask {
  Text xml;                       // the definition as the scheduler reports it back
  std::optional<TaskRun> last_run;  // nullopt: the task has not run yet
};

// The last result of a task that is running at this moment (SCHED_S_TASK_RUNNING).
inline constexpr long kTaskStillRunning = 0x00041301;

// The system's Task Scheduler, reached by folder and task name (e.g. L"\\Hostwick" and
// L"Daily update").
class TaskScheduler {
 public:
  virtual ~TaskScheduler() = default;

  // Returns the task `name` in `folder`, or nullopt when the folder or the task does not exist;
  // throws Failure when the scheduler cannot be asked.
  virtual std::optional<RegisteredTask> Find(TextView folder, TextView name) = 0;

  // Creates or replaces the task `name` in `folder` from the task XML `xml`, creating the folder
  // when missing; the task runs with the interactive token of the user its principal names.
  // Throws Failure and leaves any earlier task of that name as it was.
  virtual void Register(TextView folder, TextView name, const Text& xml) = 0;

  // Deletes the task `name` in `folder` (nothing to do when it does not exist), then the folder
  // when it holds nothing else. Throws Failure when the task cannot be deleted.
  virtual void Delete(TextView folder, TextView name) = 0;
};

}  // namespace hostwick
