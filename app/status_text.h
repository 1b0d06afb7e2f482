#pragma once

// What the window's status line, the console and the system menu's daily item say of the
// outcomes that update/ and daily/ report, in the texts of app/texts.h.

#include "daily/daily_update.h"
#include "platform/text.h"
#include "update/hosts_commands.h"

namespace hostwick {

// The line after a command that ended well: for the update, the success message and, when it
// left lines of the list out, a second line that says how many.
Text OutcomeText(const CommandOutcome& outcome);

// The line after the daily update was turned on (`on`) or off.
Text DailyUpdateSwitchedText(bool on);

// The daily item's text: the label, followed by the last run when there is one, e.g.
// "每天自动更新（上次：12-21 09:00 成功）" or "…（上次：12-21 09:00 失败 12029）".
Text DailyUpdateMenuText(const DailyUpdateState& state);

}  // namespace hostwick
