#include "download/mirror_race.h"

#include <algorithm>
#include <string>
#include <utility>

namespace hostwick {

MirrorRace::MirrorRace(std::vector<Text> hosts, const RacePolicy& policy, Ticks now)
    : policy_(policy), begun_(now) {
  for (Text& host : hosts) attempts_.push_back(Attempt{std::move(host), State::kWaiting, Ticks{}, std::nullopt});
}

void MirrorRace::Succeeded(std::size_t index) {
  // The state check also drops an answer that arrives after Update has timed the attempt out.
  if (decided() || index >= attempts_.size() || attempts_[index].state != State::kRunning) return;
  attempts_[index].state = State::kWon;
  winner_ = index;
}

void MirrorRace::Failed(std::size_t index, const Failure& reason) {
  if (decided() || index >= attempts_.size() || attempts_[index].state != State::kRunning) return;
  MarkFailed(attempts_[index], reason);
}

// The one place that sets kFailed, so a failed attempt has a reason for Update to read.
void MirrorRace::MarkFailed(Attempt& attempt, Failure reason) {
  attempt.state = State::kFailed;
  attempt.reason.emplace(std::move(reason));
}

void MirrorRace::StopRunning(Actions& actions) {
  for (std::size_t i = 0; i < attempts_.size(); ++i) {
    if (attempts_[i].state == State::kRunning) {
      // Leaving kRunning keeps a later Update from listing the same attempt for stopping again.
      attempts_[i].state = State::kStopped;
      actions.stop.push_back(i);
    }
  }
}

MirrorRace::Actions MirrorRace::Update(Ticks now) {
  Actions actions;
  if (winner_) {
    StopRunning(actions);
    return actions;
  }
  if (failure_) return actions;

  // Measured from this side: a request that hangs in the system is given up here, whatever
  // the system's own timeouts do.
  for (std::size_t i = 0; i < next_; ++i) {
    Attempt& attempt = attempts_[i];
    if (attempt.state == State::kRunning && now >= attempt.started + policy_.attempt_limit) {
      MarkFailed(attempt, Failure(kNoAnswerInTime, "No answer within the address's limit."));
      actions.stop.push_back(i);
    }
  }
  if (now >= begun_ + policy_.deadline) {
    const char* const reason = "No answer within the download's limit.";
    for (std::size_t i = 0; i < attempts_.size(); ++i) {
      Attempt& attempt = attempts_[i];
      if (attempt.state == State::kRunning) actions.stop.push_back(i);
      if (attempt.state == State::kRunning || attempt.state == State::kWaiting) {
        MarkFailed(attempt, Failure(kNoAnswerInTime, reason));
      }
    }
    next_ = attempts_.size();
  }

  while (next_ < attempts_.size()) {
    if (next_ > 0) {
      const Attempt& previous = attempts_[next_ - 1];
      const bool previous_over = previous.state == State::kFailed;
      if (!previous_over && now < previous.started + policy_.stagger) break;
    }
    attempts_[next_].state = State::kRunning;
    attempts_[next_].started = now;
    actions.start.push_back(next_);
    ++next_;
  }

  const bool all_failed = std::all_of(attempts_.begin(), attempts_.end(), [](const Attempt& a) {
    return a.state == State::kFailed;
  });
  if (all_failed && !attempts_.empty()) {
    // The report words each try from its number and host.
    std::vector<Failure> causes;
    for (const Attempt& attempt : attempts_) causes.push_back(attempt.reason->About(attempt.host));
    failure_.emplace(attempts_.front().reason->number(),
                     "The hosts list could not be downloaded from any of its addresses.",
                     std::move(causes));
  }
  return actions;
}

std::optional<MirrorRace::Ticks> MirrorRace::NextWake() const {
  if (decided()) return std::nullopt;
  if (next_ == 0) return begun_;
  Ticks wake = begun_ + policy_.deadline;
  for (std::size_t i = 0; i < next_; ++i) {
    if (attempts_[i].state == State::kRunning) {
      wake = std::min(wake, attempts_[i].started + policy_.attempt_limit);
    }
  }
  // If the latest attempt has failed, the next is due at once; that is left to the Update that
  // follows Failed and does not show in this time.
  if (next_ < attempts_.size() && attempts_[next_ - 1].state == State::kRunning) {
    wake = std::min(wake, attempts_[next_ - 1].started + policy_.stagger);
  }
  return wake;
}

}  // namespace hostwick
