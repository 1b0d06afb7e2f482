#include "app/daily_update_item_win.h"

#include "app/automatic_run.h"
#include "app/status_text.h"
#include "app/system_menu_win.h"
#include "app/wait_cursor_win.h"

namespace hostwick {

void DailyUpdateItem::ShowState(HWND window, FeatureRow& row) const noexcept {
  try {
    DailyUpdateState state;
    try {
      state = ReadDailyUpdate(services_);
    } catch (...) {
      state = DailyUpdateState();
    }
    SetSystemMenuItem(window, SystemMenuAction::kDailyUpdate, DailyUpdateMenuText(state),
                      state.on);
    const std::optional<AutomaticRun> last_run =
        services_.automatic_runs ? ReadLastAutomaticRun(*services_.automatic_runs) : std::nullopt;
    Text copy;
    try {
      copy = services_.installer.InstalledPath();
    } catch (...) {
      // A system that names no Program Files folder has no copy to name; the rest still shows.
    }
    // A scheduler that keeps no triggers (Wine's) does not say when the task runs; the time
    // this item registered it with stands in.
    if (state.on && !state.daily_start) state.daily_start = daily_start_;
    row.ShowDaily(state.on, DailyUpdateStateText(state, last_run, copy));
  } catch (...) {
    // Only the texts could not be built (memory); the item and the row keep what they had.
  }
}

Text DailyUpdateItem::Toggle() {
  // A copy of a megabyte or two and a few calls to the Task Scheduler's service: short, and
  // done on the window's thread, under the wait cursor.
  const ScopedWaitCursor wait_cursor;
  const Text message = SwitchDailyUpdate(ToggleDailyUpdate, services_, &daily_start_);
  // The label holds when it runs; where the copy lives is said in the row under it.
  return message.substr(0, message.find(L"\r\n"));
}

}  // namespace hostwick
