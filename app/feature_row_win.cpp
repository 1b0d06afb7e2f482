/*
 * Builds and drives a row of four child controls from one table that ties each control's id to its
 * action and its place in twips. Create must run first, since the other instance methods work on
 * the handles it stores. LayOut then gives the controls their size, place and font, and MoveTo
 * shifts them without resizing. ActionOf reads only the table, so it needs no window.
 */
#include "app/feature_row_win.h"

#include "app/dpi_win.h"
#include "app/form1_layout.h"
#include "app/texts.h"

namespace hostwick {
namespace {

// Each control of the row: its id, what a click on it does, and where it sits.
struct RowControl {
  FeatureRow::ControlId id;
  std::optional<SystemMenuAction> action;
  // Refers to a namespace-scope constant; a temporary would not outlive the table's
  // initialisation.
  const TwipsRect& twips;
};

constexpr RowControl kRowControls[] = {
    {FeatureRow::kCheckButtonId, SystemMenuAction::kCheck, kCheckButtonTwips},
    {FeatureRow::kRestoreButtonId, SystemMenuAction::kRestore, kRestoreButtonTwips},
    {FeatureRow::kDailyCheckBoxId, SystemMenuAction::kDailyUpdate, kDailyCheckBoxTwips},
    {FeatureRow::kDailyStateId, std::nullopt, kDailyStateTwips},
};

}  // namespace

bool FeatureRow::Create(HWND parent, HINSTANCE instance) {
  auto create = [&](const wchar_t* window_class, const wchar_t* text, DWORD style,
                    ControlId id) {
    // Position and size stay zero until LayOut runs. For a child window the menu argument carries
    // the control id.
    return CreateWindowExW(0, window_class, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                           parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                           nullptr);
  };
  // Creation order is the tab order. The box is checked by the window from the task's state,
  // never by the click itself, so that a failed turn-on leaves it as the task is.
  check_button_ = create(L"BUTTON", kCheckMenuText, WS_TABSTOP | BS_PUSHBUTTON, kCheckButtonId);
  restore_button_ =
      create(L"BUTTON", kRestoreMenuText, WS_TABSTOP | BS_PUSHBUTTON, kRestoreButtonId);
  daily_box_ =
      create(L"BUTTON", kDailyUpdateMenuLabel, WS_TABSTOP | BS_CHECKBOX, kDailyCheckBoxId);
  daily_state_ = create(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, kDailyStateId);
  return check_button_ && restore_button_ && daily_box_ && daily_state_;
}

void FeatureRow::LayOut(UINT dpi, HFONT font) {
  for (const RowControl& row : kRowControls) {
    HWND hwnd = control(row.id);
    // Tab order follows z-order, so SWP_NOZORDER keeps the order set in Create.
    SetWindowPos(hwnd, nullptr, TwipsToPixels(row.twips.left, dpi),
                 TwipsToPixels(row.twips.top, dpi), TwipsToPixels(row.twips.width, dpi),
                 TwipsToPixels(row.twips.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
    // The control does not take ownership of the font; the caller must keep it alive while it is
    // in use.
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
}

void FeatureRow::MoveTo(int top, UINT dpi) {
  for (const RowControl& row : kRowControls) {
    // Only the offset within the row is scaled, as `top` is already in pixels: at 96 DPI the check
    // box, 480 twips down, lands at top + 32.
    SetWindowPos(control(row.id), nullptr, TwipsToPixels(row.twips.left, dpi),
                 top + TwipsToPixels(row.twips.top - kFeatureRowTopTwips, dpi), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

HWND FeatureRow::control(ControlId id) const {
  switch (id) {
    case kCheckButtonId:
      return check_button_;
    case kRestoreButtonId:
      return restore_button_;
    case kDailyCheckBoxId:
      return daily_box_;
    case kDailyStateId:
      return daily_state_;
  }
  return nullptr;
}

std::optional<SystemMenuAction> FeatureRow::ActionOf(int id) {
  for (const RowControl& row : kRowControls) {
    // The state text matches here too but carries no action, so it gives nullopt just like an
    // unknown id.
    if (row.id == id) return row.action;
  }
  return std::nullopt;
}

void FeatureRow::Enable(SystemMenuAction action, bool enabled) {
  for (const RowControl& row : kRowControls) {
    // An empty optional equals no action, so the state text is never greyed; an action without a
    // row changes nothing.
    if (row.action == action) EnableWindow(control(row.id), enabled ? TRUE : FALSE);
  }
}

void FeatureRow::ShowDaily(bool on, const Text& state) {
  SendMessageW(daily_box_, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
  SetWindowTextW(daily_state_, state.c_str());
}

void FeatureRow::Forget() {
  // Only drops the handles; Windows destroys child windows along with their parent.
  check_button_ = restore_button_ = daily_box_ = daily_state_ = nullptr;
}

}  // namespace hostwick
