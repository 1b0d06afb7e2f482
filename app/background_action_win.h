#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <utility>

#include "platform/stop.h"

namespace hostwick {

// Runs one piece of work at a time on a thread of its own for a window, and runs what the work
// posts back on the window's thread, in the order posted. The window's thread never waits for
// the work, except for a step the work runs to its end (a write that must not be cut off):
// once the window detaches, the work is asked to stop and whatever it posts later is dropped,
// so work may safely outlive the window.
class BackgroundAction {
 public:
  struct Mailbox;

  // What the work is given.
  class Context {
   public:
    Context(std::shared_ptr<Mailbox> mailbox, StopToken stop)
        : mailbox_(std::move(mailbox)), stop_(std::move(stop)) {}

    // Requested when the window no longer wants the result.
    const StopToken& stop() const { return stop_; }

    // Queues `task` to run on the window's thread; never blocks.
    void Post(std::function<void()> task) const;

    // Runs `step` unless the window has detached, and holds Detach back until it has ended;
    // returns whether it ran. `step` must never wait for the window.
    bool RunToEnd(const std::function<void()>& step) const;

   private:
    std::shared_ptr<Mailbox> mailbox_;
    StopToken stop_;
  };

  // The work itself, run on its own thread. It must not touch the window, only post to it.
  using Work = std::function<void(const Context& context)>;

  // Serves `window`, which must call RunPosted() whenever it receives `message`.
  BackgroundAction(HWND window, UINT message);
  ~BackgroundAction();
  BackgroundAction(const BackgroundAction&) = delete;
  BackgroundAction& operator=(const BackgroundAction&) = delete;

  // Starts `work` unless work is still running, and returns whether it started. `finished`
  // runs on the window's thread after every task the work posted. An exception that escapes
  // `work` is rethrown from RunPosted, in its place among the tasks.
  bool Start(Work work, std::function<void()> finished);

  // Whether work started by Start has not yet finished.
  bool running() const { return running_; }

  // Runs the tasks posted so far, on the window's thread. A task's exception leaves through
  // here; the tasks after it stay queued.
  void RunPosted();

  // Asks running work to stop and drops its tasks, now and later, after waiting for a step
  // run to its end that is under way; for WM_DESTROY.
  void Detach();

 private:
  std::shared_ptr<Mailbox> mailbox_;
  StopSource stop_;
  bool running_ = false;
};

}  // namespace hostwick
