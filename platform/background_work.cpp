#include "platform/background_work.h"

#include <system_error>
#include <utility>

#include "platform/failure.h"

namespace hostwick {

void WorkSignal::Wake() {
  const std::lock_guard lock(mutex);
  changed.notify_all();
}

BackgroundWork::~BackgroundWork() {
  stop_.RequestStop();
  // Work may start more work as it ends, so this goes on until no thread is left.
  for (;;) {
    std::list<Worker> all;
    {
      const std::lock_guard lock(mutex_);
      all.swap(workers_);
    }
    if (all.empty()) return;
    // The threads still mark themselves ended in their Worker, which lives on in `all`, under
    // a mutex that lives as long as this object does.
    for (Worker& worker : all) worker.thread.join();
  }
}

void BackgroundWork::Start(Work work) {
  JoinEnded();
  const std::lock_guard lock(mutex_);
  const auto worker = workers_.emplace(workers_.end());
  try {
    // The thread marks its own end under `mutex_`, so it waits until it has been stored.
    worker->thread = std::thread([this, worker, work = std::move(work), stop = stop_.Token()] {
      work(stop);
      const std::lock_guard ended(mutex_);
      worker->ended = true;
    });
  } catch (const std::system_error&) {
    workers_.erase(worker);
    throw Failure(kOutOfMemory, "The system started no thread for the work.");
  }
}

std::size_t BackgroundWork::Held() {
  const std::lock_guard lock(mutex_);
  return workers_.size();
}

void BackgroundWork::JoinEnded() {
  std::list<Worker> ended;
  {
    const std::lock_guard lock(mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      const auto next = std::next(it);
      if (it->ended) ended.splice(ended.end(), workers_, it);
      it = next;
    }
  }
  // Each has set its flag as its very last step, so these joins take a moment at most.
  for (Worker& worker : ended) worker.thread.join();
}

}  // namespace hostwick
