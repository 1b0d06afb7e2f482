#pragma once

// What the window's status line, the console and the system menu's daily item say of the
// outcomes that update/ and daily/ report, in the texts of app/texts.h.

#include <cstddef>

#include "app/failure_text.h"
#include "daily/daily_update.h"
#include "platform/text.h"
#include "update/hosts_commands.h"

namespace hostwick {

// What the status line says after a command that ended well.
struct OutcomeMessage {
  Text text;
  // Whether it says something did not work out: shown in a colour of its own, not the
  // success's.
  bool warning = false;
};

// For the update, the success message when every page name the list names is pinned to a
// verified address, with a second line of what was measured (the verified addresses counted,
// a name and its handshake time) when anything verified; otherwise which page names cannot be reached, that direct connections fail
// (a proxy may be needed), or that the addresses could not be checked and the number why; in
// each case followed, when the update left lines of the list out, by a line that says how many,
// and when the system's proxy settings send GitHub through a proxy, a line right under the
// first that says the browser goes through the proxy while the pins serve the programs that
// connect directly. For
// a re-proof that kept the block, that it is unchanged, with what was measured and the proxy's
// line; for one that updated, as for the update. For the restore and the removal, their message.
OutcomeMessage OutcomeMessageOf(const CommandOutcome& outcome);

// OutcomeMessageOf's text.
Text OutcomeText(const CommandOutcome& outcome);

// The most unverified names the console's line names; of more it names these first ones and
// then gives their whole count, so that a list of thousands of names makes no line of 60 KB.
inline constexpr std::size_t kUnverifiedNamesNamed = 10;

// The console's text of an outcome: OutcomeText, then for an update with unverified names a
// line that counts them and names them, the page names first (at most kUnverifiedNamesNamed,
// then "等 N 个" with N their whole count), and for one whose proof failed the system's
// `words` for its number when it has any.
Text OutcomeConsoleText(const CommandOutcome& outcome, SystemWords words);

// The line after the daily update was turned on (`on`) or off.
Text DailyUpdateSwitchedText(bool on);

// The daily item's text: the label, followed by the last run when there is one, e.g.
// "每天自动更新（上次：12-21 09:00 成功）" or "…（上次：12-21 09:00 失败 12029）".
Text DailyUpdateMenuText(const DailyUpdateState& state);

}  // namespace hostwick
