#pragma once

#include <windows.h>

#include <optional>

#include "app/background_action_win.h"
#include "app/exit_codes.h"
#include "app/failure_report_win.h"
#include "app/scoped_font_win.h"
#include "app/system_menu_ids.h"
#include "daily/daily_update.h"
#include "platform/clock.h"
#include "platform/hosts_file_store.h"
#include "platform/http_client.h"
#include "platform/process_launcher.h"
#include "platform/random_source.h"
#include "platform/text.h"
#include "platform/text_decoder.h"
#include "update/hosts_commands.h"
#include "update/update_view.h"

namespace hostwick {

// Everything the window's actions reach outside the window. The download's services are used
// on other threads and must outlive any request the window gives up on: the program keeps them
// until its process ends.
struct MainWindowServices {
  HostsServices commands;  // the update, the restore and the removal, and Command2's launcher
  FailureReport& failure_report;
  DailyUpdateServices daily;
};

// The window class of Form1, by which a second start finds the running window.
inline constexpr wchar_t kMainWindowClassName[] = L"HostwickForm1";

// Form1, the program's only window: Command1 runs the update, Command2 opens GitHub's search,
// Text1 holds the update's working copy and the label tip its status; the system menu can take
// the latest change back or remove the block. The update's download runs on a thread of its own
// while the window goes on answering; the update's working-copy writes run on the window's
// thread once the list has arrived, and the write of the hosts file and the flush on a thread
// again, handing their view writes back. Destroying the window ends the message loop, and
// during a download cancels it; a failed action is reported and then destroys the window with
// kFailureExitCode.
class MainWindow final : public UpdateView {
 public:
  // Ids of the child controls.
  enum ControlId : int { kCommand1Id = 101, kText1Id, kTipId, kCommand2Id };
  // Ids of the items the window adds to its system menu (app/system_menu_ids.h).
  enum SystemMenuId : UINT {
    kRestoreMenuId = hostwick::kRestoreMenuId,
    kRemoveBlockMenuId = hostwick::kRemoveBlockMenuId,
  };

  // The system menu's "每天自动更新".
  static constexpr UINT kDailyUpdateCommand = kDailyUpdateMenuId;

  explicit MainWindow(MainWindowServices services);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Creates the window, hidden, centred on the work area of the monitor it opens on, with its
  // controls laid out at that monitor's DPI. Returns false when the window cannot be created.
  bool Create(HINSTANCE instance);

  // Shows the window as `show` asks and gives Command1 the focus.
  void Show(int show);

  // The window, or null before Create and after it is destroyed.
  HWND hwnd() const { return hwnd_; }

  // The control with `id`.
  HWND control(ControlId id) const;

  // Gives the window's keyboard interface (Tab between the controls) the first look at `message`;
  // returns true when it has handled it.
  bool PreTranslateMessage(MSG& message);

  // Whether an update has been started and has not yet ended.
  bool updating() const { return background_ && background_->running(); }

  // UpdateView: Text1 is the working copy and tip the status. Each write is painted at once.
  Text WorkingCopy() override;
  void SetWorkingCopy(const Text& text) override;
  void SetStatus(const Text& text) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);

  bool CreateControls();
  // Places the controls and sets their fonts for `dpi`.
  void LayOut(UINT dpi);
  // Resizes the window so that its client area is the form's at `dpi_`, keeping it centred on
  // the work area of its monitor.
  void SizeAndCentre();
  void OnCommand(int id, int notification);
  // Starts the download of the update on its own thread, unless an update is running.
  void StartUpdate();
  // The update's steps after the download up to the write, on the window's thread.
  void PrepareWrite(const Text& list);
  // Starts the write and the flush on their own thread, or ends the update if nothing is to be
  // written.
  void CommitWrite();
  // Makes Command1 usable again.
  void EndUpdate();
  // Whether the pointer is over this window or one of its controls.
  bool PointerIsOverWindow() const;
  // Adds the window's own items to its system menu, after a separator: those that take a change
  // back, then "每天自动更新".
  void AddSystemMenuItems();
  // Greys each of those items that could do nothing now, and all of them while an update runs.
  void UpdateSystemMenuItems();
  // Runs the system menu item `id`; returns false when it is not one of the window's own.
  bool OnSystemMenuItem(UINT id);
  // Runs a restore or a removal of the block to its end, on the window's thread: both only read
  // and write the hosts file and its backup. Refused while an update runs.
  void RunCommand(HostsCommand command);
  // Turns the daily update on or off when `command` is its item's; returns false otherwise.
  bool OnDailyUpdateItem(UINT command);
  // Shows the daily update as the Task Scheduler has it: checked when its task exists, and the
  // last run in the item's text. A scheduler that cannot be asked shows as off.
  void ShowDailyUpdateState();
  void OnDpiChanged(UINT dpi, const RECT& suggested);
  LRESULT OnCtlColorStatic(HDC dc, HWND control);

  // Runs `action`; a failure of any kind is reported and ends the program.
  template <typename Action>
  void RunAction(Action action) noexcept;

  MainWindowServices services_;
  HWND hwnd_ = nullptr;
  HWND command1_ = nullptr;
  HWND text1_ = nullptr;
  HWND tip_ = nullptr;
  HWND command2_ = nullptr;
  HWND last_focus_ = nullptr;
  UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
  ScopedFont message_font_;
  ScopedFont tip_font_;
  int exit_code_ = 0;
  // Made with the window, which it posts to.
  std::optional<BackgroundAction> background_;
  // The status before the update began, shown again once the download is over.
  Text status_before_update_;
  // The list the update will write, between PrepareWrite and CommitWrite.
  std::optional<Text> cleaned_list_;
};

// Runs the thread's message loop until the window is destroyed; returns the program's exit code.
int RunMessageLoop(MainWindow& window);

}  // namespace hostwick
