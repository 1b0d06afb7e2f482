#include "app/status_text.h"

#include <string>

#include "app/texts.h"
#include "daily/daily_task.h"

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
  if (result == 0) return kLastRunSucceeded;
  if (result == kTaskStillRunning) return kLastRunStillRunning;
  return kLastRunFailedPrefix + ResultNumber(result);
}

}  // namespace

Text OutcomeText(const CommandOutcome& outcome) {
  switch (outcome.command) {
    case HostsCommand::kRestore:
      return kRestoredMessage;
    case HostsCommand::kRemoveBlock:
      return kRemovedMessage;
    case HostsCommand::kUpdate:
      break;
  }
  Text text(kSuccessMessage);
  if (outcome.left_out != 0) {
    text.append(L"\r\n").append(kLeftOutBefore).append(std::to_wstring(outcome.left_out)).append(
        kLeftOutAfter);
  }
  return text;
}

Text DailyUpdateSwitchedText(bool on) {
  return on ? kDailyUpdateOnMessage : kDailyUpdateOffMessage;
}

Text DailyUpdateMenuText(const DailyUpdateState& state) {
  Text text(kDailyUpdateMenuLabel);
  if (!state.on || !state.last_run) return text;
  const LocalTime& time = state.last_run->time;
  text += kLastRunBefore;
  text += TwoDigits(time.month) + L"-" + TwoDigits(time.day) + L" " + TwoDigits(time.hour) +
          L":" + TwoDigits(time.minute) + L" " + RunOutcome(state.last_run->result);
  text += kLastRunAfter;
  return text;
}

}  // namespace hostwick
