#pragma once

#include <optional>

#include "platform/program_installer.h"
#include "platform/record_store.h"
#include "platform/task_scheduler.h"
#include "platform/text.h"
#include "platform/user_session.h"

namespace hostwick {

// Everything the daily update reaches outside the program.
struct DailyUpdateServices {
  TaskScheduler& scheduler;
  ProgramInstaller& installer;
  UserSession& session;
  // What the task passes to the program for each automatic run: the re-proof's switch, from
  // the program's table of switches (app/command_line.h), which runs the update when needed.
  TextView update_arguments;
  // Where the automatic runs leave their record (daily/run_record.h); null: nowhere.
  RecordStore* automatic_runs = nullptr;
};

// The daily update as the Task Scheduler has it; the program keeps no state of its own.
struct DailyUpdateState {
  bool on = false;                  // the task exists
  bool runs_installed_copy = false;  // and starts nothing but the installed copy's update
  std::optional<TaskRun> last_run;
  // When the daily trigger starts, as the task's definition says; nullopt when it does not.
  std::optional<LocalTime> daily_start{};
};

// Reads the task. Throws Failure when the Task Scheduler cannot be asked.
DailyUpdateState ReadDailyUpdate(DailyUpdateServices services);

// Installs the copy and registers the task that starts it, replacing any earlier task. On
// failure throws it and leaves no copy that was not there before.
void TurnOnDailyUpdate(DailyUpdateServices services);

// Deletes the task and then the copy, unless the copy is the running program. When the copy
// cannot be deleted the task is registered again, so that a failure leaves the daily update on
// rather than a copy that nothing uses.
void TurnOffDailyUpdate(DailyUpdateServices services);

// The menu item's click: turns off a task that starts the installed copy; turns on (and so
// repairs) otherwise. Returns whether the daily update is on now. A failure that names nothing
// it concerns leaves it as concerning the task, "\Hostwick\Daily update", for the report.
bool ToggleDailyUpdate(DailyUpdateServices services);

// What the command line's "/daily on" and "/daily off" ask for.
enum class DailySwitch { kOn, kOff };

// The word after "/daily": "on" or "off" in any letter case; nullopt for anything else.
std::optional<DailySwitch> ParseDailySwitch(TextView word);

// Turns the daily update on or off as `which` says; returns whether it is on now. Failures as
// for ToggleDailyUpdate.
bool RunDailySwitch(DailySwitch which, DailyUpdateServices services);

}  // namespace hostwick
