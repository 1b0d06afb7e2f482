#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "download/hosts_list_addresses.h"
#include "platform/failure.h"
#include "platform/text.h"

namespace hostwick {

// The rules of asking several addresses for the same file, in the manner of Happy Eyeballs
// (RFC 8305), without threads or clocks: it is told what happened and when, and says which
// attempts to start and which to stop. The first usable answer wins; when every address has
// failed, the race fails with the first address's number and one cause per address, naming its
// host.
class MirrorRace {
 public:
  using Ticks = std::chrono::milliseconds;

  // What the caller has to do now.
  struct Actions {
    std::vector<std::size_t> start;  // attempts to start, in order
    std::vector<std::size_t> stop;   // attempts that no longer count, to be cancelled
  };

  // A race over attempts named by `hosts` (the subject of each cause), begun at `now`.
  MirrorRace(std::vector<Text> hosts, const RacePolicy& policy, Ticks now);

  // Attempt `index` gave a usable answer; ignored once the race is decided.
  void Succeeded(std::size_t index);

  // Attempt `index` failed with `reason`; ignored once the race is decided or the attempt
  // already counts as failed.
  void Failed(std::size_t index, const Failure& reason);

  // Applies what is due at `now` (starts, timeouts, the deadline) and returns the actions.
  Actions Update(Ticks now);

  // When Update next has something to do, or nullopt once the race is decided.
  std::optional<Ticks> NextWake() const;

  // The winning attempt, once there is one.
  std::optional<std::size_t> winner() const { return winner_; }

  // The race's failure, once every attempt has failed.
  const std::optional<Failure>& failure() const { return failure_; }

 private:
  enum class State { kWaiting, kRunning, kFailed, kWon, kStopped };
  struct Attempt {
    Text host;
    State state = State::kWaiting;
    Ticks started{};
    std::optional<Failure> reason;
  };

  bool decided() const { return winner_ || failure_; }
  void StopRunning(Actions& actions);
  void MarkFailed(Attempt& attempt, Failure reason);

  std::vector<Attempt> attempts_;
  RacePolicy policy_;
  Ticks begun_;
  std::size_t next_ = 0;  // the first attempt not yet started
  std::optional<std::size_t> winner_;
  std::optional<Failure> failure_;
};

}  // namespace hostwick
