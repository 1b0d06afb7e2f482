#include "daily/daily_update.h"

#include <string>

#include "daily/daily_task.h"
#include "platform/failure.h"

namespace hostwick {
namespace {

Text DailyTaskXmlFor(DailyUpdateServices services) {
  return DailyTaskXml({services.installer.InstalledPath(), Text(services.update_arguments),
                       services.session.UserSid(), services.session.Now()});
}

}  // namespace

DailyUpdateState ReadDailyUpdate(DailyUpdateServices services) {
  DailyUpdateState state;
  const std::optional<RegisteredTask> task =
      services.scheduler.Find(DailyTaskFolder, DailyTaskName);
  if (!task) return state;
  state.on = true;
  state.last_run = task->last_run;
  try {
    state.runs_installed_copy =
        RunsOnlyDailyUpdateOf(task->xml, services.installer.InstalledPath(),
                              services.update_arguments);
    state.daily_start = DailyStartOf(task->xml);
  } catch (const Failure&) {
    // A definition this program cannot read is not one it made; a click registers its own.
    state.runs_installed_copy = false;
  }
  return state;
}

void TurnOnDailyUpdate(DailyUpdateServices services) {
  // Everything that can fail without touching the system comes first.
  const Text xml = DailyTaskXmlFor(services);
  const bool had_copy = services.installer.IsInstalled();
  services.installer.Install();
  try {
    services.scheduler.Register(DailyTaskFolder, DailyTaskName, xml);
  } catch (const Failure& failure) {
    if (had_copy) throw;
    try {
      services.installer.Remove();
    } catch (const Failure&) {
      // The report words the first failure's number; the clean-up's failure is only noted.
      throw Failure(failure.number(), "The task could not be registered, and the copy it "
                                      "would have started could not be removed.");
    }
    throw;
  }
}

void TurnOffDailyUpdate(DailyUpdateServices services) {
  const bool had_task = services.scheduler.Find(DailyTaskFolder, DailyTaskName).has_value();
  const bool keep_copy = services.installer.IsRunningInstalledCopy();
  const Text xml = had_task && !keep_copy ? DailyTaskXmlFor(services) : Text();
  services.scheduler.Delete(DailyTaskFolder, DailyTaskName);
  if (keep_copy) return;
  try {
    services.installer.Remove();
  } catch (const Failure& failure) {
    if (!had_task) throw;
    try {
      services.scheduler.Register(DailyTaskFolder, DailyTaskName, xml);
    } catch (const Failure&) {
      throw Failure(failure.number(), "The copy could not be removed, and the task could "
                                      "not be registered again either.");
    }
    throw;
  }
}

std::optional<DailySwitch> ParseDailySwitch(TextView word) {
  if (EqualsIgnoringAsciiCase(word, L"on")) return DailySwitch::kOn;
  if (EqualsIgnoringAsciiCase(word, L"off")) return DailySwitch::kOff;
  return std::nullopt;
}

namespace {

// Runs `step`; a failure that names nothing it concerns is said to concern the task.
template <class Step>
bool ConcerningTheTask(Step step) {
  try {
    return step();
  } catch (const Failure& failure) {
    // A failure that already names its subject passes unchanged.
    if (!failure.subject().empty()) throw;
    throw failure.About(Text(DailyTaskFolder) + L"\\" + Text(DailyTaskName));
  }
}

}  // namespace

bool RunDailySwitch(DailySwitch which, DailyUpdateServices services) {
  return ConcerningTheTask([&] {
    if (which == DailySwitch::kOff) {
      TurnOffDailyUpdate(services);
      return false;
    }
    TurnOnDailyUpdate(services);
    return true;
  });
}

bool ToggleDailyUpdate(DailyUpdateServices services) {
  return ConcerningTheTask([&] {
    const DailyUpdateState state = ReadDailyUpdate(services);
    if (state.on && state.runs_installed_copy) {
      TurnOffDailyUpdate(services);
      return false;
    }
    TurnOnDailyUpdate(services);
    return true;
  });
}

}  // namespace hostwick
