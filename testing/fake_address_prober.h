#pragma once

// A stand-in for the address prober: each (host, address) answers as the test set it up, at
// once, after a real delay, or only when the test lets it go (as a probe stuck in the system
// would, deaf to its stop). It counts how many probes run at once, in how many batches, and
// whether the warm-up ran alone, before every probe.

#include <algorithm>
#include <chrono>
#include <condition_variable>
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
    changed_.notify_all();
    if (hang_warm_up) {
      changed_.wait(lock, [&] { return released_; });
    }
  }

  // The batch as one loop would run it: every probe starts at once; those with a delay end in
  // the order of their delays, each after its own (real) time; the hanging ones when released
  // or stopped (a deaf one only when released).
  void ProbeAll(std::span<const ProbeRequest> requests, const StopToken& stop,
                const ProbeEnded& ended) override {
    const auto begun = std::chrono::steady_clock::now();
    std::vector<std::pair<std::chrono::milliseconds, std::size_t>> timed;
    std::vector<std::pair<Behaviour, std::size_t>> hanging;
    std::vector<Behaviour> behaviours;
    {
      const std::lock_guard lock(mutex_);
      ++batches_;
      for (const ProbeRequest& request : requests) {
        ++probes_;
        ++in_flight_;
        requests_.push_back(request);
        const Key key{request.host, request.address};
        const auto found = std::find_if(behaviours_.begin(), behaviours_.end(),
                                        [&](const auto& entry) { return entry.first == key; });
        behaviours.push_back(found == behaviours_.end() ? Failed(NetFault::kRefused, 10061)
                                                        : found->second);
      }
      max_in_flight_ = std::max(max_in_flight_, in_flight_);
      changed_.notify_all();
    }
    for (std::size_t i = 0; i < behaviours.size(); ++i) {
      if (behaviours[i].hang) {
        hanging.emplace_back(behaviours[i], i);
      } else {
        timed.emplace_back(behaviours[i].delay, i);
      }
    }
    std::stable_sort(timed.begin(), timed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [delay, index] : timed) {
      std::this_thread::sleep_until(begun + delay);
      End(index, behaviours[index].outcome, ended);
    }
    for (const auto& [behaviour, index] : hanging) {
      {
        std::unique_lock lock(mutex_);
        WaitUnlessStopped(changed_, lock, behaviour.deaf ? StopToken() : stop,
                          [&] { return released_; });
      }
      End(index, behaviour.outcome, ended);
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

  // Waits (ten real seconds at most) until `count` warm-ups have begun; false if they did not.
  bool WaitForWarmUps(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return warm_ups_ >= count; });
  }

  // Waits (ten real seconds at most) until `count` probes have returned.
  bool WaitForReturns(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return returned_ >= count; });
  }

  int probes() { const std::lock_guard lock(mutex_); return probes_; }
  int batches() { const std::lock_guard lock(mutex_); return batches_; }
  int max_in_flight() { const std::lock_guard lock(mutex_); return max_in_flight_; }
  int warm_ups() { const std::lock_guard lock(mutex_); return warm_ups_; }
  bool warm_up_alone() { const std::lock_guard lock(mutex_); return warm_up_alone_; }
  std::vector<std::chrono::milliseconds> warm_up_limits() {
    const std::lock_guard lock(mutex_);
    return warm_up_limits_;
  }
  std::vector<ProbeRequest> requests() { const std::lock_guard lock(mutex_); return requests_; }

  bool hang_warm_up = false;

 private:
  // Tells the batch's caller of one probe's end, outside the lock.
  void End(std::size_t index, const ProbeOutcome& outcome, const ProbeEnded& ended) {
    ended(index, outcome);
    const std::lock_guard lock(mutex_);
    --in_flight_;
    ++returned_;
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable_any changed_;
  using Key = std::pair<Text, IpAddress>;
  std::vector<std::pair<Key, Behaviour>> behaviours_;
  std::vector<ProbeRequest> requests_;
  std::vector<std::chrono::milliseconds> warm_up_limits_;
  int probes_ = 0;
  int batches_ = 0;
  int returned_ = 0;
  int in_flight_ = 0;
  int max_in_flight_ = 0;
  int warm_ups_ = 0;
  bool warm_up_alone_ = true;
  bool released_ = false;
};

}  // namespace hostwick::testing
