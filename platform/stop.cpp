#include "platform/stop.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace hostwick {
namespace stop_detail {

struct State {
  std::atomic<bool> requested{false};
  std::mutex mutex;
  std::vector<std::shared_ptr<StopWaker>> wakers;
};

}  // namespace stop_detail

bool StopToken::StopRequested() const {
  return state_ && state_->requested.load(std::memory_order_acquire);
}

StopSource::StopSource() : state_(std::make_shared<stop_detail::State>()) {}

void StopSource::RequestStop() const {
  std::vector<std::shared_ptr<StopWaker>> wakers;
  {
    const std::lock_guard lock(state_->mutex);
    if (state_->requested.exchange(true, std::memory_order_acq_rel)) return;
    wakers.swap(state_->wakers);
  }
  // Outside the lock: a waker takes its waiter's mutex, and a waiter may be registering, with
  // that mutex held, right now.
  for (const std::shared_ptr<StopWaker>& waker : wakers) waker->Wake();
}

StopListener::StopListener(const StopToken& token, std::shared_ptr<StopWaker> waker)
    : state_(token.state_), waker_(std::move(waker)) {
  if (!state_) return;
  const std::lock_guard lock(state_->mutex);
  if (!state_->requested.load(std::memory_order_relaxed)) state_->wakers.push_back(waker_);
}

StopListener::~StopListener() {
  if (!state_) return;
  const std::lock_guard lock(state_->mutex);
  std::vector<std::shared_ptr<StopWaker>>& wakers = state_->wakers;
  // One entry: another listener may have registered the same waker.
  const auto mine = std::find(wakers.begin(), wakers.end(), waker_);
  if (mine != wakers.end()) wakers.erase(mine);
}

}  // namespace hostwick
