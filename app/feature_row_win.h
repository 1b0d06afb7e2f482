#pragma once

#include <windows.h>

#include <optional>

#include "app/system_menu_win.h"
#include "platform/text.h"

namespace hostwick {

// The window's own row of the features that the system menu also offers, under the label:
// buttons for the check and the restore, and the daily update's check box with its state (when
// it runs, where its copy lives, how its last automatic run went) beneath it. The row only shows
// and forwards: each click runs the system menu item's action in the window.
class FeatureRow {
 public:
  // The controls' ids, after the window's own.
  enum ControlId : int { kCheckButtonId = 111, kRestoreButtonId, kDailyCheckBoxId, kDailyStateId };

  // Creates the controls as children of `parent`, after its other controls in the tab order.
  // Returns false when one cannot be made.
  bool Create(HWND parent, HINSTANCE instance);

  // Places the controls for `dpi` (app/form1_layout.h) and gives them `font`.
  void LayOut(UINT dpi, HFONT font);

  // Moves the row so that it begins at `top` (pixels of the client area at `dpi`), its controls
  // keeping their places within it: under a label grown taller than the form's.
  void MoveTo(int top, UINT dpi);

  // The control with `id`, or null before Create and after the window is gone.
  HWND control(ControlId id) const;

  // The action a click on the control `id` runs; nullopt for a control that is not the row's.
  static std::optional<SystemMenuAction> ActionOf(int id);

  // Greys the button of `action`, or makes it usable again.
  void Enable(SystemMenuAction action, bool enabled);

  // Shows whether the daily update is `on`, and `state` (DailyUpdateStateText) under its box.
  void ShowDaily(bool on, const Text& state);

  // Forgets the controls, which are gone with the window.
  void Forget();

 private:
  HWND check_button_ = nullptr;
  HWND restore_button_ = nullptr;
  HWND daily_box_ = nullptr;
  HWND daily_state_ = nullptr;
};

}  // namespace hostwick
