// The pattern that MinGW's winpthreads leaves hung for good when threads are detached, run
// over and over: threads lock a mutex, count, notify_all and end, while a waiter loops on
// wait_until(now + poll) until all have counted. With `detach` the threads are detached, as the
// program's fan-outs once were; with `owner` they run on the program's BackgroundWork, which
// joins them. Usage:
//
//   thread_end_stress detach|owner SECONDS [POLL_MS]
//
// Prints how many rounds it ran and exits 0 once SECONDS have passed. A hang shows as a run
// that does not end: whoever runs it bounds it (testing/stress/thread_end_stress.sh).

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/background_work.h"

namespace {

constexpr int kThreadsPerRound = 16;

struct Round {
  std::mutex mutex;
  std::condition_variable counted;
  int count = 0;
};

void CountAndEnd(Round& round) {
  const std::lock_guard lock(round.mutex);
  ++round.count;
  round.counted.notify_all();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (std::strcmp(argv[1], "detach") != 0 && std::strcmp(argv[1], "owner") != 0)) {
    std::fprintf(stderr, "usage: thread_end_stress detach|owner SECONDS [POLL_MS]\n");
    return 2;
  }
  const bool detach = std::strcmp(argv[1], "detach") == 0;
  const auto seconds = std::chrono::seconds(std::atoi(argv[2]));
  const auto poll = std::chrono::milliseconds(argc > 3 ? std::atoi(argv[3]) : 50);
  hostwick::BackgroundWork work;
  const auto end = std::chrono::steady_clock::now() + seconds;
  long rounds = 0;
  while (std::chrono::steady_clock::now() < end) {
    Round round;  // lives until every thread has counted, which is all they touch
    for (int i = 0; i < kThreadsPerRound; ++i) {
      if (detach) {
        std::thread([&round] { CountAndEnd(round); }).detach();
      } else {
        work.Start([&round](const hostwick::StopToken&) { CountAndEnd(round); });
      }
    }
    std::unique_lock lock(round.mutex);
    while (round.count < kThreadsPerRound) {
      round.counted.wait_until(lock, std::chrono::steady_clock::now() + poll);
    }
    ++rounds;
  }
  std::printf("%s: %ld rounds of %d threads in %lld s\n", argv[1], rounds, kThreadsPerRound,
              static_cast<long long>(seconds.count()));
  return 0;
}
