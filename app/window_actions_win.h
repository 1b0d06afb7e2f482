#pragma once

#include <windows.h>

#include <functional>
#include <optional>

#include "app/app_services.h"
#include "app/background_action_win.h"
#include "app/exit_codes.h"
#include "app/failure_report_win.h"
#include "update/hosts_commands.h"
#include "update/update_view.h"

namespace hostwick {

// What a window does around a hosts command that WindowActions runs in the background for it;
// each is called on the window's thread.
class BackgroundRunOwner {
 public:
  // A command has started: the window shows that it works.
  virtual void OnRunStarted() = 0;
  // The command has ended, well or not: the window takes new commands again.
  virtual void OnRunEnded() = 0;
  // The command failed, just before its failure is reported: the window shows what it showed
  // before the command.
  virtual void OnRunFailed() = 0;

 protected:
  ~BackgroundRunOwner() = default;
};

// Runs a window's actions and reports their failures. An action runs on the window's thread; a
// hosts command (RunHostsCommand, as on the command line) runs on a thread of its own, one at a
// time, and hands its view's writes to the window's thread. A failure of either is reported
// with 重试 and 取消: 重试 runs the same action once more, 取消 leaves the window as it was.
// The window ends with exit_code(): kFailureExitCode from the moment an action has failed (its
// report may still be up) until one succeeds.
class WindowActions {
 public:
  // `view` (the window) shows what the commands show; `owner` is told of their runs. What
  // `services` refers to, `report`, `view` and `owner` must outlive this.
  WindowActions(const AppServices& services, FailureReport& report, UpdateView& view,
                BackgroundRunOwner& owner);
  ~WindowActions();
  WindowActions(const WindowActions&) = delete;
  WindowActions& operator=(const WindowActions&) = delete;

  // Serves `window`, which must call OnPosted() whenever it receives `posted_message`; for
  // WM_CREATE.
  void Attach(HWND window, UINT posted_message);

  // Cancels a download under way and waits for a write of the hosts file under way, which must
  // not be cut off; what the command posts later is dropped. For WM_DESTROY.
  void Detach();

  // Runs `action` now, on the window's thread, and reports its failure.
  void Run(const std::function<void()>& action) noexcept;

  // Starts `command` in the background unless one is running; a click that arrives meanwhile is
  // not kept for later. A failure to start is reported.
  void Start(HostsCommand command) noexcept;

  // Runs what the background command has posted; its failure is reported, and 重试 starts the
  // command again once its failed run has ended.
  void OnPosted() noexcept;

  // Whether a command started by Start has not yet ended.
  bool running() const { return background_ && background_->running(); }

  // The code the program ends with when the window closes now: kFailureExitCode when the last
  // action failed, else kSuccessExitCode.
  int exit_code() const { return exit_code_; }

 private:
  // Runs `action`; a failure is reported, and runs `retry` (`action` itself when empty) for as
  // long as the user chooses 重试. Returns whether the last try succeeded; `reported` is set
  // once a failure has been reported. One loop for every action.
  bool RunReporting(const std::function<void()>& action, const std::function<void()>& retry,
                    bool& reported) noexcept;
  // Starts `command`'s run; throws when no thread can be started for it.
  void StartRun(HostsCommand command);
  // Once a run has ended: the owner is told, and a retry that waits for the end starts.
  void EndRun();
  // Starts the last command again, at once or once its failed run has ended.
  void RetryInBackground();

  AppServices services_;
  FailureReport& report_;
  UpdateView& view_;
  BackgroundRunOwner& owner_;
  HWND window_ = nullptr;
  UINT posted_message_ = 0;
  int exit_code_ = kSuccessExitCode;
  // Made with the window, which it posts to.
  std::optional<BackgroundAction> background_;
  // What the background ran last, for 重试; whether that run failed; and whether it is to
  // start again once it ends.
  HostsCommand last_command_ = HostsCommand::kUpdate;
  bool run_failed_ = false;
  bool retry_when_ended_ = false;
};

}  // namespace hostwick
