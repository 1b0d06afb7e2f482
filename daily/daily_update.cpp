#include "daily/daily_update.h"

#include <string>

#include "daily/daily_task.h"
#include "platform/failure.h"

namespace hostwick {
namespace {

// Exit codes and Win32 errors read best in decimal, HRESULTs in hexadecimal.
Text ResultNumber(long result) {
  if (result >= 0 && result < 0x10000) return std::to_wstring(result);
  static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
  const unsigned long bits = static_cast<unsigned long>(result) & 0xFFFFFFFFul;
  Text number = L"0x";
  for (int shift = 28; shift >= 0; shift -= 4) number.push_back(kHex[(bits >> shift) & 0xF]);
  return number;
}

Text RunOutcome(long result) {
  if (result == 0) return L"\u6210\u529F";                   // 成功
  if (result == kTaskStillRunning) return L"\u8FD0\u884C\u4E2D";  // 运行中
  return L"\u5931\u8D25 " + ResultNumber(result);              // 失败 <number>
}

Text DailyTaskXmlFor(DailyUpdateServices services) {
  return DailyTaskXml({services.installer.InstalledPath(), Text(services.update_arguments),
                       services.session.UserSid(), services.session.Now()});
}

// `first` with what went wrong while cleaning up after it added to its description.
Failure WithCleanupFailure(const Failure& first, TextView cleanup, const Failure& second) {
  return Failure(first.number(), first.description() + L" " + Text(cleanup) + L": " +
                                     second.description());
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
  } catch (const Failure&) {
    // A definition this program cannot read is not one it made; a click registers its own.
    state.runs_installed_copy = false;
  }
  return state;
}

Text DailyUpdateMenuText(const DailyUpdateState& state) {
  Text text(DailyUpdateMenuLabel);
  if (!state.on || !state.last_run) return text;
  const LocalTime& time = state.last_run->time;
  text += L"\uFF08\u4E0A\u6B21\uFF1A";  // （上次：
  text += TwoDigits(time.month) + L"-" + TwoDigits(time.day) + L" " + TwoDigits(time.hour) +
          L":" + TwoDigits(time.minute) + L" " + RunOutcome(state.last_run->result);
  text += L"\uFF09";  // ）
  return text;
}

Text TurnOnDailyUpdate(DailyUpdateServices services) {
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
    } catch (const Failure& cleanup) {
      throw WithCleanupFailure(failure, L"The copy it would have started could not be removed",
                               cleanup);
    }
    throw;
  }
  return Text(DailyUpdateOnMessage);
}

Text TurnOffDailyUpdate(DailyUpdateServices services) {
  const bool had_task = services.scheduler.Find(DailyTaskFolder, DailyTaskName).has_value();
  const bool keep_copy = services.installer.IsRunningInstalledCopy();
  const Text xml = had_task && !keep_copy ? DailyTaskXmlFor(services) : Text();
  services.scheduler.Delete(DailyTaskFolder, DailyTaskName);
  if (keep_copy) return Text(DailyUpdateOffMessage);
  try {
    services.installer.Remove();
  } catch (const Failure& failure) {
    if (!had_task) throw;
    try {
      services.scheduler.Register(DailyTaskFolder, DailyTaskName, xml);
    } catch (const Failure& cleanup) {
      throw WithCleanupFailure(failure, L"The task could not be registered again either", cleanup);
    }
    throw;
  }
  return Text(DailyUpdateOffMessage);
}

std::optional<DailySwitch> ParseDailySwitch(TextView word) {
  if (EqualsIgnoringAsciiCase(word, L"on")) return DailySwitch::kOn;
  if (EqualsIgnoringAsciiCase(word, L"off")) return DailySwitch::kOff;
  return std::nullopt;
}

namespace {

// Runs `step`; a failure that names nothing it concerns is said to concern the task.
template <class Step>
Text ConcerningTheTask(Step step) {
  try {
    return step();
  } catch (const Failure& failure) {
    if (!failure.subject().empty()) throw;
    throw failure.About(Text(DailyTaskFolder) + L"\\" + Text(DailyTaskName));
  }
}

}  // namespace

Text RunDailySwitch(DailySwitch which, DailyUpdateServices services) {
  return ConcerningTheTask([&] {
    return which == DailySwitch::kOn ? TurnOnDailyUpdate(services) : TurnOffDailyUpdate(services);
  });
}

Text ToggleDailyUpdate(DailyUpdateServices services) {
  return ConcerningTheTask([&] {
    const DailyUpdateState state = ReadDailyUpdate(services);
    if (state.on && state.runs_installed_copy) return TurnOffDailyUpdate(services);
    return TurnOnDailyUpdate(services);
  });
}

}  // namespace hostwick
