#include "app/daily_update_item_win.h"

#include "app/status_text.h"
#include "app/system_menu_win.h"
#include "app/wait_cursor_win.h"

namespace hostwick {

void DailyUpdateItem::ShowState(HWND window) const noexcept {
  DailyUpdateState state;
  try {
    state = ReadDailyUpdate(services_);
  } catch (...) {
    state = DailyUpdateState();
  }
  try {
    SetSystemMenuItem(window, SystemMenuAction::kDailyUpdate, DailyUpdateMenuText(state),
                      state.on);
  } catch (...) {
    // Only the item's text could not be built (memory); it keeps the text it had.
  }
}

Text DailyUpdateItem::Toggle() const {
  // A copy of a megabyte or two and a few calls to the Task Scheduler's service: short, and
  // done on the window's thread, under the wait cursor.
  const ScopedWaitCursor wait_cursor;
  return DailyUpdateSwitchedText(ToggleDailyUpdate(services_));
}

}  // namespace hostwick
