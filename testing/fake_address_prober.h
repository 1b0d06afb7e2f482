#pragma once

// A stand-in for the address prober: each (host, address) answers as the test set it up, at
// once, after a real delay, or only when the test lets it go (as a probe stuck in the system
// would, deaf to its stop). It counts how many probes run at once and whether the warm-up ran
// alone, before every probe.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <span>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "net/address_prober.h"
#include "testing/thread_waits.h"

namespace hostwick::testing {

class FakeAddressProber final : public AddressProber {
 public:
  struct Behaviour {
    ProbeOutcome outcome;
    std::chrono::milliseconds delay{0};  // real time before the outcome
    bool hang = false;                   // returns only after Release (or its stop, unless deaf)
    bool deaf = false;                   // a hanging probe that ignores its stop
  };

  // Verified in `ms` milliseconds.
  static Behaviour Verified(long ms, std::chrono::milliseconds delay = {}) {
    return Behaviour{ProbeOutcome{std::chrono::milliseconds(ms), NetFault::kOther, 0},
                     delay, false, false};
  }
  static Behaviour Failed(NetFault kind, long number = 1) {
    return Behaviour{ProbeOutcome{std::nullopt, kind, number}, {}, false, false};
  }
  static Behaviour Hangs(bool deaf = false) {
    return Behaviour{ProbeOutcome{std::nullopt, NetFault::kOther, 1}, {}, true, deaf};
  }

  // How `address` answers for `host`.
  void Set(const Text& host, const IpAddress& address, Behaviour behaviour) {
    const std::lock_guard lock(mutex_);
    const Key key{host, address};
    const auto found = std::find_if(behaviours_.begin(), behaviours_.end(),
                                    [&](const auto& entry) { return entry.first == key; });
    if (found != behaviours_.end()) {
      found->second = behaviour;
    } else {
      behaviours_.emplace_back(key, behaviour);
    }
  }

  // The same, the address written as text, for the tests' ease.
  void Set(const Text& host, std::wstring_view address, Behaviour behaviour) {
    Set(host, *ParseIpAddress(address), behaviour);
  }

  void WarmUp(std::chrono::milliseconds limit, const StopToken&) override {
    std::unique_lock lock(mutex_);
    ++warm_ups_;
    warm_up_alone_ = warm_up_alone_ && in_flight_ == 0 && probes_ == 0;
    warm_up_limits_.push_back(limit);
    if (hang_warm_up) {
      changed_.wait(lock, [&] { return released_; });
    }
  }

  // Runs each request on a thread of its own, all at once, and tells `ended` of each on the
  // calling thread as it returns.
  void ProbeAll(std::span<const ProbeRequest> requests, const StopToken& stop,
                const ProbeEnded& ended) override {
    std::mutex done_mutex;
    std::condition_variable_any done_changed;
    std::deque<std::pair<std::size_t, ProbeOutcome>> done;
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < requests.size(); ++i) {
      threads.emplace_back([&, i] {
        ProbeOutcome outcome = Probe(requests[i], stop);
        const std::lock_guard lock(done_mutex);
        done.emplace_back(i, outcome);
        done_changed.notify_all();
      });
    }
    for (std::size_t told = 0; told < requests.size(); ++told) {
      std::unique_lock lock(done_mutex);
      done_changed.wait(lock, [&] { return !done.empty(); });
      const auto [index, outcome] = done.front();
      done.pop_front();
      lock.unlock();
      ended(index, outcome);
    }
  }

  // Lets every hanging probe and warm-up return.
  void Release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

  // Waits (ten real seconds at most) until `count` probes have started; false if they did not.
  bool WaitForProbes(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return probes_ >= count; });
  }

  // Waits (ten real seconds at most) until `count` probes have returned.
  bool WaitForReturns(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return returned_ >= count; });
  }

  int probes() { const std::lock_guard lock(mutex_); return probes_; }
  int max_in_flight() { const std::lock_guard lock(mutex_); return max_in_flight_; }
  int warm_ups() { const std::lock_guard lock(mutex_); return warm_ups_; }
  bool warm_up_alone() { const std::lock_guard lock(mutex_); return warm_up_alone_; }
  std::vector<std::chrono::milliseconds> warm_up_limits() {
    const std::lock_guard lock(mutex_);
    return warm_up_limits_;
  }
  std::vector<ProbeRequest> requests() { const std::lock_guard lock(mutex_); return requests_; }
  // The stop of each request's batch, in the order of requests().
  std::vector<StopToken> stops() { const std::lock_guard lock(mutex_); return stops_; }

  bool hang_warm_up = false;

 private:
  ProbeOutcome Probe(const ProbeRequest& request, const StopToken& request_stop) {
    std::unique_lock lock(mutex_);
    ++probes_;
    ++in_flight_;
    max_in_flight_ = std::max(max_in_flight_, in_flight_);
    requests_.push_back(request);
    stops_.push_back(request_stop);
    changed_.notify_all();
    const Key key{request.host, request.address};
    const auto found = std::find_if(behaviours_.begin(), behaviours_.end(),
                                    [&](const auto& entry) { return entry.first == key; });
    const Behaviour behaviour =
        found == behaviours_.end() ? Failed(NetFault::kRefused, 10061) : found->second;
    if (behaviour.hang) {
      const StopToken stop = behaviour.deaf ? StopToken() : request_stop;
      WaitUnlessStopped(changed_, lock, stop, [&] { return released_; });
    } else if (behaviour.delay.count() > 0) {
      lock.unlock();
      std::this_thread::sleep_for(behaviour.delay);
      lock.lock();
    }
    --in_flight_;
    ++returned_;
    changed_.notify_all();
    return behaviour.outcome;
  }

  std::mutex mutex_;
  std::condition_variable_any changed_;
  using Key = std::pair<Text, IpAddress>;
  std::vector<std::pair<Key, Behaviour>> behaviours_;
  std::vector<ProbeRequest> requests_;
  std::vector<StopToken> stops_;
  std::vector<std::chrono::milliseconds> warm_up_limits_;
  int probes_ = 0;
  int returned_ = 0;
  int in_flight_ = 0;
  int max_in_flight_ = 0;
  int warm_ups_ = 0;
  bool warm_up_alone_ = true;
  bool released_ = false;
};

}  // namespace hostwick::testing
