#include "app/background_action_win.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

#include "platform/failure.h"

namespace hostwick {

// Shared by the window and the work, so that work that outlives the window still has a place
// to post to; closed, it takes nothing more.
struct BackgroundAction::Mailbox {
  std::mutex mutex;
  HWND window = nullptr;
  UINT message = 0;
  std::deque<std::function<void()>> tasks;
  bool open = true;
  bool in_step = false;
  std::condition_variable step_ended;

  bool RunToEnd(const std::function<void()>& step) {
    {
      const std::lock_guard lock(mutex);
      if (!open) return false;
      in_step = true;
    }
    struct EndStep {
      Mailbox& mailbox;
      ~EndStep() {
        const std::lock_guard lock(mailbox.mutex);
        mailbox.in_step = false;
        mailbox.step_ended.notify_all();
      }
    } end_step{*this};
    step();
    return true;
  }

  void Post(std::function<void()> task) {
    const std::lock_guard lock(mutex);
    if (!open) return;
    tasks.push_back(std::move(task));
    // One message wakes the window for everything queued until it runs them.
    if (tasks.size() == 1) ::PostMessageW(window, message, 0, 0);
  }

  // The next task, or an empty one when none waits.
  std::function<void()> Take() {
    const std::lock_guard lock(mutex);
    if (!open || tasks.empty()) return {};
    std::function<void()> task = std::move(tasks.front());
    tasks.pop_front();
    return task;
  }
};

void BackgroundAction::Context::Post(std::function<void()> task) const {
  mailbox_->Post(std::move(task));
}

bool BackgroundAction::Context::RunToEnd(const std::function<void()>& step) const {
  return mailbox_->RunToEnd(step);
}

BackgroundAction::BackgroundAction(HWND window, UINT message)
    : mailbox_(std::make_shared<Mailbox>()) {
  mailbox_->window = window;
  mailbox_->message = message;
}

BackgroundAction::~BackgroundAction() { Detach(); }

namespace {

// One run of work, owned by the thread that runs it.
struct Run {
  BackgroundAction::Context context;
  BackgroundAction::Work work;
  std::function<void()> done;  // posted once the work has ended

  static DWORD WINAPI Main(void* parameter) {
    const std::unique_ptr<Run> run(static_cast<Run*>(parameter));
    try {
      run->work(run->context);
    } catch (...) {
      run->context.Post([error = std::current_exception()] { std::rethrow_exception(error); });
    }
    run->context.Post(std::move(run->done));
    return 0;
  }
};

}  // namespace

bool BackgroundAction::Start(Work work, std::function<void()> finished) {
  if (running_ || !mailbox_->open) return false;
  stop_ = StopSource();
  // The tasks capture the window's side only; they run there, and only while it is attached.
  auto run = std::make_unique<Run>(Run{Context(mailbox_, stop_.Token()), std::move(work),
                                       [this, finished = std::move(finished)] {
                                         running_ = false;
                                         if (finished) finished();
                                       }});
  // A thread of the system's pool, told that it may be held for long.
  if (!::QueueUserWorkItem(&Run::Main, run.get(), WT_EXECUTELONGFUNCTION)) {
    throw Failure(static_cast<long>(::GetLastError()), "No thread could be started for the work.");
  }
  run.release();
  running_ = true;
  return true;
}

void BackgroundAction::RunPosted() {
  while (std::function<void()> task = mailbox_->Take()) task();
}

void BackgroundAction::Detach() {
  {
    std::unique_lock lock(mailbox_->mutex);
    mailbox_->open = false;
    mailbox_->tasks.clear();
    mailbox_->step_ended.wait(lock, [this] { return !mailbox_->in_step; });
  }
  stop_.RequestStop();
}

}  // namespace hostwick
