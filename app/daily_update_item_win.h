#pragma once

#include <windows.h>

#include "daily/daily_update.h"
#include "platform/text.h"

namespace hostwick {

// The window's daily update item: its state as the Task Scheduler has it, shown in the item of
// the window's system menu, and its click.
class DailyUpdateItem {
 public:
  // What `services` refers to must outlive the item.
  explicit DailyUpdateItem(const DailyUpdateServices& services) : services_(services) {}

  // Shows the daily update in `window`'s item: checked when its task exists, and the last run
  // in the item's text. A scheduler that cannot be asked shows as off: a click then tries to
  // turn it on, and the failure says why it cannot.
  void ShowState(HWND window) const noexcept;

  // Turns the daily update on or off under the wait cursor, and returns what the status line
  // says of it. Throws Failure, leaving the daily update as it was.
  Text Toggle() const;

 private:
  DailyUpdateServices services_;
};

}  // namespace hostwick
