#pragma once

// A stand-in for the system's proxy settings: a test says whether GitHub goes through a proxy,
// or holds the answer back as a PAC script's download that never ends would.

#include <condition_variable>
#include <mutex>
#include <vector>

#include "net/proxy_routes.h"

namespace hostwick::testing {

class FakeProxyRoutes final : public ProxyRoutes {
 public:
  bool GoesThroughProxy(const Text& url) noexcept override {
    std::unique_lock lock(mutex_);
    asked_.push_back(url);
    ++pending_;
    changed_.wait(lock, [&] { return !hold_; });
    --pending_;
    return through_proxy_;
  }

  // Whether the settings send every address through a proxy.
  void SetThroughProxy(bool through) {
    const std::lock_guard lock(mutex_);
    through_proxy_ = through;
  }
  // Holds every answer until Release.
  void Hold() {
    const std::lock_guard lock(mutex_);
    hold_ = true;
  }
  void Release() {
    {
      const std::lock_guard lock(mutex_);
      hold_ = false;
    }
    changed_.notify_all();
  }
  // Whether a question has been asked and not yet answered.
  bool Pending() {
    const std::lock_guard lock(mutex_);
    return pending_ != 0;
  }
  // The addresses asked about, in order.
  std::vector<Text> Asked() {
    const std::lock_guard lock(mutex_);
    return asked_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool through_proxy_ = false;
  bool hold_ = false;
  int pending_ = 0;
  std::vector<Text> asked_;
};

}  // namespace hostwick::testing
