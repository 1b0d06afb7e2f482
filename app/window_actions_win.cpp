#include "app/window_actions_win.h"

#include <exception>
#include <span>
#include <vector>

#include "platform/failure.h"

namespace hostwick {
namespace {

// A command's view on its own thread: hands each write to the window's thread, in order, and
// runs the write of the hosts file so that closing the window waits for it.
class PostingView final : public UpdateView {
 public:
  PostingView(const BackgroundAction::Context& context, UpdateView& window)
      : context_(context), window_(window) {}

  void ShowStep(UpdateStep step, const Text& detail) override {
    context_.Post([&window = window_, step, detail] { window.ShowStep(step, detail); });
  }
  void SetWorkingCopy(const Text& text) override {
    context_.Post([&window = window_, text] { window.SetWorkingCopy(text); });
  }
  void ShowOutcome(const CommandOutcome& outcome) override {
    context_.Post([&window = window_, outcome] { window.ShowOutcome(outcome); });
  }
  void ShowCheck(std::span<const CheckRow> rows, bool through_proxy) override {
    context_.Post([&window = window_, copy = std::vector<CheckRow>(rows.begin(), rows.end()),
                   through_proxy] { window.ShowCheck(copy, through_proxy); });
  }
  bool RunToEnd(const std::function<void()>& write) override { return context_.RunToEnd(write); }

 private:
  const BackgroundAction::Context& context_;
  UpdateView& window_;
};

}  // namespace

WindowActions::WindowActions(const AppServices& services, FailureReport& report,
                             UpdateView& view, BackgroundRunOwner& owner)
    : services_(services), report_(report), view_(view), owner_(owner) {}

WindowActions::~WindowActions() { Detach(); }

void WindowActions::Attach(HWND window, UINT posted_message) {
  window_ = window;
  posted_message_ = posted_message;
  background_.emplace(window, posted_message);
}

void WindowActions::Detach() {
  if (background_) background_->Detach();
  // A report still up when the window goes offers nothing more to run in it.
  window_ = nullptr;
}

void WindowActions::Run(const std::function<void()>& action) noexcept {
  bool reported = false;
  if (RunReporting(action, {}, reported)) exit_code_ = kSuccessExitCode;
}

void WindowActions::Start(HostsCommand command) noexcept {
  bool reported = false;
  RunReporting([this, command] { StartRun(command); }, {}, reported);
}

void WindowActions::OnPosted() noexcept {
  bool reported = false;
  RunReporting([this] { background_->RunPosted(); }, [this] { RetryInBackground(); }, reported);
  // The tasks queued behind a failure (the run's end among them) have no message left to run
  // them; this one does, once the report is gone.
  if (reported && window_) PostMessageW(window_, posted_message_, 0, 0);
}

bool WindowActions::RunReporting(const std::function<void()>& action,
                                 const std::function<void()>& retry, bool& reported) noexcept {
  // No exception may leave the window procedure. Should even copying the failure throw, the
  // program ends through std::terminate, which is still no silent carrying on.
  const auto failure_of = [](const std::function<void()>& step) -> std::optional<Failure> {
    try {
      step();
    } catch (...) {
      return CurrentFailure();
    }
    return std::nullopt;
  };
  std::optional<Failure> failure = failure_of(action);
  while (failure) {
    // Before the report: a window closed while it is up ends the program with this code.
    exit_code_ = kFailureExitCode;
    reported = true;
    // 重试 runs the same action again in this process: no new start, no new UAC prompt. 取消
    // leaves the window as it was.
    if (report_.Show(window_, *failure, /*offer_retry=*/window_ != nullptr) !=
            ReportChoice::kRetry ||
        !window_) {
      return false;
    }
    failure = failure_of(retry ? retry : action);
  }
  return true;
}

void WindowActions::StartRun(HostsCommand command) {
  // One command at a time: a click that arrives while one runs is not kept for later.
  if (running()) return;
  // The command runs on its own thread and only posts what touches the window. Closing the
  // window drops what it posts later and cancels the download; a write of the hosts file under
  // way is waited for (PostingView::RunToEnd).
  const bool started = background_->Start(
      [this, command, services = services_](const BackgroundAction::Context& context) {
        PostingView view(context, view_);
        try {
          RunHostsCommand(command, services, view, context.stop());
        } catch (...) {
          context.Post([this, error = std::current_exception()] {
            run_failed_ = true;
            owner_.OnRunFailed();
            std::rethrow_exception(error);
          });
        }
      },
      [this] { EndRun(); });
  if (!started) return;
  last_command_ = command;
  run_failed_ = false;
  owner_.OnRunStarted();
}

void WindowActions::EndRun() {
  if (!run_failed_) exit_code_ = kSuccessExitCode;
  owner_.OnRunEnded();
  if (retry_when_ended_) {
    retry_when_ended_ = false;
    StartRun(last_command_);
  }
}

void WindowActions::RetryInBackground() {
  // The failed run's end usually still waits behind its failure; the retry starts once it has
  // run (OnPosted wakes the window for it).
  if (running()) {
    retry_when_ended_ = true;
  } else {
    StartRun(last_command_);
  }
}

}  // namespace hostwick
