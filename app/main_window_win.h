#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <vector>

#include "app/app_services.h"
#include "app/base_window_win.h"
#include "app/daily_update_item_win.h"
#include "app/failure_report_win.h"
#include "app/feature_row_win.h"
#include "app/scoped_font_win.h"
#include "app/system_menu_win.h"
#include "app/window_actions_win.h"
#include "platform/text.h"
#include "update/hosts_commands.h"
#include "update/update_view.h"

namespace hostwick {

// The window class of Form1, by which a second start finds the running window.
inline constexpr wchar_t kMainWindowClassName[] = L"HostwickForm1";

// Form1, the program's only window, its view and its layout: Command1 runs the update, Command2
// opens GitHub's search, Text1 shows the block the update wrote and the label tip its status;
// the system menu can check the block, take the latest change back, remove the block and turn
// the daily update on or off (DailyUpdateItem), and the row under the label (FeatureRow) offers
// the check, the restore and the daily update with its state in sight. The actions run through
// WindowActions: the update and the check on a thread of their own while the window goes on
// answering; a failed action is reported with 重试 and 取消, and 取消 leaves the window as it
// was. Destroying the window ends the message loop with the last action's exit code, and
// during a download cancels it.
class MainWindow final : public BaseWindow<MainWindow>,
                         public UpdateView,
                         private BackgroundRunOwner {
 public:
  // Ids of the child controls.
  enum ControlId : int {
    kCommand1Id = 101,
    kText1Id,
    kTipId,
    kCommand2Id,
    kShowChangesId,
    // The row of the features under the label (app/feature_row_win.h).
    kCheckButtonId = FeatureRow::kCheckButtonId,
    kRestoreButtonId = FeatureRow::kRestoreButtonId,
    kDailyCheckBoxId = FeatureRow::kDailyCheckBoxId,
    kDailyStateId = FeatureRow::kDailyStateId,
  };
  // The window's actions reach the system through `services`; `failure_report` tells the user
  // of a failed one. What `services` refers to, and `failure_report`, must outlive the window.
  MainWindow(const AppServices& services, FailureReport& failure_report);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Creates the window, hidden, centred on the work area of the monitor it opens on, with its
  // controls laid out at that monitor's DPI. Returns false when the window cannot be created.
  bool Create(HINSTANCE instance);

  // Shows the window as `show` asks and gives Command1 the focus.
  void Show(int show);

  // The control with `id`.
  HWND control(ControlId id) const;

  // Gives the keyboard interface (Tab between the controls) of this window, or of the table
  // window it owns that `message` is for, the first look at `message`; returns true when it has
  // handled it.
  bool PreTranslateMessage(MSG& message);

  // Whether an update or a check has been started and has not yet ended.
  bool updating() const { return actions_.running(); }

  // UpdateView: tip shows the step and the outcome's text (OutcomeText), Text1 the block
  // copy, and 查看更改 under tip shows while the latest update's moves can be looked at. Each
  // write is painted at once.
  void ShowStep(UpdateStep step, const Text& detail) override;
  void SetWorkingCopy(const Text& text) override;
  void ShowOutcome(const CommandOutcome& outcome) override;
  // Opens the table in a window of its own, or shows it in the one open (app/result_table_win.h),
  // with 重新检查 and, when the check found a name that fails or a faster address, 一键更新.
  void ShowCheck(std::span<const CheckRow> rows, bool through_proxy) override;

  // Shows `text` in tip, in the warning colour when `warning`, else in the plain green; tip,
  // and the window with it, grow as tall as the text needs (FitStatus).
  void SetStatus(const Text& text, bool warning = false);

  // Shows the latest update's moves in the table's window (查看更改).
  void ShowChanges();

 private:
  friend class BaseWindow<MainWindow>;

  // Hands `message` to its handler below; what none handles goes to DefWindowProcW.
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);

  // The handlers, one a message, on the window's thread; none may let an exception out.
  // WM_CREATE: makes the controls and the system menu's items and lays the window out at its
  // monitor's DPI; -1 (no window) when a control cannot be made.
  LRESULT OnCreate();
  // WM_COMMAND: a click on Command1 starts the update, one on Command2 opens GitHub's search,
  // one in the row of the features runs its system menu item's action.
  void OnCommand(int id, int notification);
  // WM_SETCURSOR: shows the working-in-the-background pointer over the client area while an
  // update runs; false when the default pointer is to be shown.
  bool OnSetCursor(UINT hit_test);
  // WM_INITMENUPOPUP: before the system menu opens, greys what cannot run now and shows the
  // daily update's state.
  void OnInitMenuPopup(bool system_menu);
  // WM_SYSCOMMAND: runs the window's own system menu item `command`; false for any other.
  bool OnSysCommand(WPARAM command);
  // WM_CTLCOLORSTATIC: paints tip in its colour on the window's background.
  LRESULT OnCtlColorStatic(HDC dc, HWND control);
  // WM_DPICHANGED: lays the controls out at `dpi` and takes the `suggested` place and size.
  void OnDpiChanged(UINT dpi, const RECT& suggested);
  // WM_ACTIVATE: like a dialog, keeps the focused control when the window goes inactive and
  // gives it the focus again when it comes back (unless it comes back minimised).
  void OnActivate(UINT state, bool minimised);
  // WM_NEXTDLGCTL: moves the focus to the control `which` names when `which_is_control`, else
  // to the next (`which` zero) or previous tab stop.
  void OnNextDlgCtl(WPARAM which, bool which_is_control);
  // WM_DESTROY: cancels a download under way, waits for a write of the hosts file under way,
  // and ends the message loop with the last action's exit code.
  void OnDestroy();
  // WM_NCDESTROY: forgets the controls, which are gone with the window.
  void OnNcDestroy();

  bool CreateControls();
  // Places the controls and sets their fonts for `dpi`.
  void LayOut(UINT dpi);
  // Resizes the window so that its client area is the form's at `dpi_`, keeping it centred on
  // the work area of its monitor.
  void SizeAndCentre();
  // Makes tip as tall as its text wraps to at the DPI, at least the form's, with 查看更改 under
  // it when that shows, and the client area tall enough for them; the window only ever grows
  // here, so that one the user enlarged keeps its size.
  void FitStatus();
  // BackgroundRunOwner: Command1 and the pointer say whether an update or a check runs, and the
  // label says what it said before, once it has failed.
  void OnRunStarted() override;
  void OnRunEnded() override;
  void OnRunFailed() override;
  // Shows the status as it was before the update, in its colour.
  void ShowStatusBeforeUpdate();
  // Whether the pointer is over this window or one of its controls.
  bool PointerIsOverWindow() const;
  // Greys each of the items that take a change back that could do nothing now, and those and
  // the check while an update or a check runs.
  void UpdateSystemMenuItems();
  // Greys the row's check and restore as UpdateSystemMenuItems greys their items.
  void UpdateFeatureRow();
  // Runs the window's own system menu item that does `action` (app/system_menu_win.h).
  void OnSystemMenuItem(SystemMenuAction action);
  // Runs a restore or a removal of the block to its end, on the window's thread: both only read
  // and write the hosts file and its backup. Refused while an update runs.
  void RunCommand(HostsCommand command);

  AppServices services_;
  // Form1's Command1, Text1, tip and Command2, by what each is for.
  HWND update_button_ = nullptr;
  HWND list_box_ = nullptr;  // the block the latest update wrote
  HWND status_label_ = nullptr;
  HWND search_button_ = nullptr;
  HWND changes_button_ = nullptr;  // 查看更改, hidden unless the latest update moved names
  FeatureRow feature_row_;
  HWND last_focus_ = nullptr;
  UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
  ScopedFont message_font_;
  ScopedFont status_font_;
  WindowActions actions_;
  DailyUpdateItem daily_item_;
  // The status before the update began, shown again once the download is over.
  Text status_before_update_;
  // Whether the status says that something did not work out (ShowOutcome), and whether the
  // status before the update did.
  bool status_is_warning_ = false;
  bool warning_before_update_ = false;
  // The names the latest update moved, for 查看更改.
  std::vector<NameChange> last_changes_;
};

// Runs the thread's message loop until the window is destroyed; returns the program's exit code.
int RunMessageLoop(MainWindow& window);

}  // namespace hostwick
