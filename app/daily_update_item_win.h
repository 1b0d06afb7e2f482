#pragma once

#include <windows.h>

#include <optional>

#include "app/feature_row_win.h"
#include "daily/daily_update.h"
#include "platform/text.h"

namespace hostwick {

// The window's daily update item: its state as the Task Scheduler has it, shown in the item of
// the window's system menu and in the row of the features, and its click.
class DailyUpdateItem {
 public:
  // What `services` refers to must outlive the item.
  explicit DailyUpdateItem(const DailyUpdateServices& services) : services_(services) {}

  // Shows the daily update in `window`'s item: checked when its task exists, and the last run
  // in the item's text; in `row`, the box checked likewise and under it when the task runs,
  // where the program's copy lives and how the last automatic run went, from its record. A
  // scheduler that cannot be asked shows as off: a click then tries to turn it on, and the
  // failure says why it cannot.
  void ShowState(HWND window, FeatureRow& row) const noexcept;

  // Turns the daily update on or off under the wait cursor, and returns what the status line
  // says of it: when it runs. Throws Failure, leaving the daily update as it was.
  Text Toggle();

 private:
  DailyUpdateServices services_;
  // When the daily task runs, as this item turned it on; nullopt before that.
  std::optional<LocalTime> daily_start_;
};

}  // namespace hostwick
