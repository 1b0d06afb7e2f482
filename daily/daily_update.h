#pragma once

#include <optional>

#include "platform/program_installer.h"
#include "platform/task_scheduler.h"
#include "platform/text.h"
#include "platform/user_session.h"

namespace hostwick {

// "每天自动更新": the system menu item that turns the daily update on and off.
inline constexpr TextView DailyUpdateMenuLabel = L"\u6BCF\u5929\u81EA\u52A8\u66F4\u65B0";
// "已开启每天自动更新", shown once the daily update is on.
inline constexpr TextView DailyUpdateOnMessage =
    L"\u5DF2\u5F00\u542F\u6BCF\u5929\u81EA\u52A8\u66F4\u65B0";
// "已关闭每天自动更新", shown once it is off.
inline constexpr TextView DailyUpdateOffMessage =
    L"\u5DF2\u5173\u95ED\u6BCF\u5929\u81EA\u52A8\u66F4\u65B0";

// Everything the daily update reaches outside the program.
struct DailyUpdateServices {
  TaskScheduler& scheduler;
  ProgramInstaller& installer;
  UserSession& session;
  // What the task passes to the program to run the update: its switch, from the program's
  // table of switches (app/command_line.h).
  TextView update_arguments;
};

// The daily update as the Task Scheduler has it; the program keeps no state of its own.
struct DailyUpdateState {
  bool on = false;                  // the task exists
  bool runs_installed_copy = false;  // and starts nothing but the installed copy's update
  std::optional<TaskRun> last_run;
};

// Reads the task. Throws Failure when the Task Scheduler cannot be asked.
DailyUpdateState ReadDailyUpdate(DailyUpdateServices services);

// The menu item's text: the label, followed by the last run when there is one, e.g.
// "每天自动更新（上次：12-21 09:00 成功）" or "…（上次：12-21 09:00 失败 12029）".
Text DailyUpdateMenuText(const DailyUpdateState& state);

// Installs the copy and registers the task that starts it, replacing any earlier task; returns
// DailyUpdateOnMessage. On failure throws it and leaves no copy that was not there before.
Text TurnOnDailyUpdate(DailyUpdateServices services);

// Deletes the task and then the copy, unless the copy is the running program; returns
// DailyUpdateOffMessage. When the copy cannot be deleted the task is registered again, so that
// a failure leaves the daily update on rather than a copy that nothing uses.
Text TurnOffDailyUpdate(DailyUpdateServices services);

// The menu item's click: turns off a task that starts the installed copy; turns on (and so
// repairs) otherwise. Returns the message to show. A failure that names nothing it concerns
// leaves it as concerning the task, "\Hostwick\Daily update", for the report.
Text ToggleDailyUpdate(DailyUpdateServices services);

// What the command line's "/daily on" and "/daily off" ask for.
enum class DailySwitch { kOn, kOff };

// The word after "/daily": "on" or "off" in any letter case; nullopt for anything else.
std::optional<DailySwitch> ParseDailySwitch(TextView word);

// Turns the daily update on or off as `which` says; returns the message to print. Failures as
// for ToggleDailyUpdate.
Text RunDailySwitch(DailySwitch which, DailyUpdateServices services);

}  // namespace hostwick
