#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace hostwick {

// The jobs a batch's workers take, the handshake furthest along first: when the processor is
// short, as on a loaded machine, the probes already under way end verified within their limit,
// rather than every probe of the batch getting a little further and all of them timing out
// together. Jobs of handshakes equally far along are taken in the order given. Not locked: the
// workers' own lock guards it.
template <typename Job>
class HandshakeJobs {
 public:
  // Adds `job` of a handshake that has taken `steps` steps before it.
  void Add(Job job, int steps) { jobs_.push_back({std::move(job), steps}); }

  bool empty() const { return jobs_.empty(); }

  // Takes the first job of the handshake furthest along; the queue must not be empty.
  Job Take() {
    std::size_t best = 0;
    for (std::size_t i = 1; i < jobs_.size(); ++i) {
      if (jobs_[i].second > jobs_[best].second) best = i;
    }
    Job job = std::move(jobs_[best].first);
    jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(best));
    return job;
  }

  // Drops every job not yet taken.
  void Clear() { jobs_.clear(); }

 private:
  std::vector<std::pair<Job, int>> jobs_;
};

}  // namespace hostwick
