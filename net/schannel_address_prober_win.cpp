// The address prober as one event loop: every probe of a batch is a non-blocking socket whose
// network events set its group's event (up to 60 groups share the sockets), and a TLS
// handshake driven by its step function (tls_handshake_win.h); a zero-timeout select of a
// group whose event was set says which of its sockets are ready (not WSAPoll, which before
// Windows 10 2004 never reports a failed connect). The loop sleeps on those events, the stop's
// and its workers', until the nearest probe's deadline, so nothing polls and the threads do
// not grow with the probes. What costs the processor, the handshake's steps and the chain's
// verification, runs on two workers of the batch's own: the loop's thread only moves bytes,
// so one probe's cryptography does not hold up another's network. A probe's limit is for its
// server: once the server has answered, the time its handshake waits for a worker or is with
// one is not counted against it, so a loaded machine's short processor does not time out
// servers that answered in time.

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "net/address_prober.h"
#include "net/certificate_verification_win.h"
#include "net/net_win.h"
#include "net/byte_stream.h"
#include "net/handshake_jobs.h"
#include "net/scoped_socket_win.h"
#include "net/socket_wait_win.h"
#include "net/tcp_connect_win.h"
#include "net/tls_handshake_win.h"
#include "platform/failure.h"
#include "platform/scoped_handle_win.h"

namespace hostwick {
namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned short kHttpsPort = 443;

ProbeOutcome Failed(NetFault fault) {
  return ProbeOutcome{std::nullopt, fault, NetFaultProbeCode(fault)};
}

ProbeOutcome FailedOther(long number) {
  return ProbeOutcome{std::nullopt, NetFault::kOther, number};
}

// A set of sockets for select, of any size: Winsock's fd_set is a count followed by that many
// sockets, and FD_SETSIZE is only the length of the array its header declares.
class SocketSet {
 public:
  void Clear() { slots_.assign(1, 0); }
  void Add(SOCKET socket) { slots_.push_back(socket); }
  bool empty() const { return slots_.size() <= 1; }

  // The set as select takes it; select leaves only the ready sockets in it.
  fd_set* Prepare() {
    fd_set* set = reinterpret_cast<fd_set*>(slots_.data());
    set->fd_count = static_cast<u_int>(slots_.size() - 1);
    return set;
  }

  // The sockets select left in the set, once it returned.
  std::span<const SOCKET> Ready() {
    return {slots_.data() + 1, reinterpret_cast<fd_set*>(slots_.data())->fd_count};
  }

 private:
  static_assert(offsetof(fd_set, fd_array) == sizeof(SOCKET));
  std::vector<SOCKET> slots_ = std::vector<SOCKET>(1, 0);  // [0] holds fd_count
};

// A piece of one probe's handshake for a worker: the bytes the server sent (none to begin).
struct Job {
  std::size_t probe;
  std::unique_ptr<TlsHandshake> handshake;  // with the worker until the job is done
  std::string received;
  const Text* host;
  int steps;  // the handshake's steps before this one
};

// What a worker made of a job: the bytes to send, and whether the probe is over, with its
// outcome when it is.
struct Done {
  std::size_t probe;
  std::unique_ptr<TlsHandshake> handshake;
  std::string to_send;
  bool ended = false;
  ProbeOutcome outcome;       // when ended: verified, or why not
  NetFault fault{};           // when ended unverified by a ConnectionFailure: its kind
  bool by_fault = false;      // whether `fault` says why
  Clock::time_point handshaken;  // when the handshake completed
};

// The part of the probes that costs the processor: the handshake's steps (Schannel's
// cryptography) and the chain's verification, on a few threads of the batch's own, so that
// the loop's thread only moves bytes. Each finished job sets `done`. The handshake furthest
// along goes first (HandshakeJobs). Without a thread to spare the jobs run on the caller's.
// Its end joins its threads once the jobs under way have ended; those not begun are dropped.
class Workers {
 public:
  static constexpr int kThreads = 2;

  explicit Workers(HANDLE done) : done_(done) {
    try {
      for (int i = 0; i < kThreads; ++i) threads_.emplace_back([this] { Run(); });
    } catch (const std::system_error&) {
      // Fewer threads, or none: Add runs a job at once when there is none.
    }
  }

  ~Workers() {
    {
      const std::lock_guard lock(mutex_);
      closing_ = true;
      jobs_.Clear();
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  void Add(Job job) {
    if (threads_.empty()) return Deliver(Work(std::move(job)));
    {
      const std::lock_guard lock(mutex_);
      const int steps = job.steps;
      jobs_.Add(std::move(job), steps);
    }
    changed_.notify_one();
  }

  // The jobs finished since the last call.
  std::vector<Done> Take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(done_jobs_, {});
  }

 private:
  // Steps the handshake; once it is complete, checks the protocol and verifies the chain.
  Done Work(Job job) {
    Done done{job.probe, std::move(job.handshake), {}, false, {}, {}, false, {}};
    try {
      done.to_send = done.handshake->Step(job.received.data(), job.received.size());
      if (!done.handshake->done()) return done;
      done.handshaken = Clock::now();
      done.ended = true;
      const ScopedCertificate certificate = done.handshake->ServerCertificate();
      const std::optional<NetFault> fault = Verify(certificate.Get(), *job.host);
      if (fault) {
        done.by_fault = true;
        done.fault = *fault;
      } else {
        done.outcome.handshake.emplace();  // the time is the loop's to set: it knows the start
      }
    } catch (const ConnectionFailure& failure) {
      done.ended = true;
      done.by_fault = true;
      done.fault = failure.fault();
    } catch (const Failure& failure) {
      done.ended = true;
      done.outcome = FailedOther(failure.number());
    } catch (const std::bad_alloc&) {
      done.ended = true;
      done.outcome = FailedOther(static_cast<long>(ERROR_NOT_ENOUGH_MEMORY));
    }
    return done;
  }

  // VerifyServerCertificate's verdict on `certificate` for `host`: none when it passed, else
  // the fault it threw. Within a batch the chain of the same certificates is built once and
  // kept (as Chromium's caching verifier keeps its results): a list's names are served by a
  // few certificates at many addresses, and the build is what costs (about 0.9 ms under Wine,
  // one at a time in the process), while the checks for a name take microseconds. Throws what
  // the verification throws that is not a ConnectionFailure.
  std::optional<NetFault> Verify(PCCERT_CONTEXT certificate, const Text& host) {
    try {
      const std::shared_ptr<const ScopedChain> chain = ChainOf(certificate);
      CheckVerificationChain(chain->Get(), certificate, host);
      return std::nullopt;
    } catch (const ConnectionFailure& failure) {
      return failure.fault();
    }
  }

  // The chain of `certificate` and the certificates sent beside it, built at its first use in
  // the batch; throws ConnectionFailure, each time it is asked, when none can be built. A
  // worker that needs a chain another is building waits for it rather than build it again.
  std::shared_ptr<const ScopedChain> ChainOf(PCCERT_CONTEXT certificate) {
    std::string key = SentCertificates(certificate);
    const std::lock_guard lock(chains_mutex_);
    for (const auto& [known, chain] : chains_) {
      if (known == key) return chain;
    }
    auto chain = std::make_shared<const ScopedChain>(BuildVerificationChain(certificate));
    if (chains_.size() < kChainsKept) chains_.emplace_back(std::move(key), chain);
    return chain;
  }

  // What a chain depends on: the server's certificate and every certificate it sent beside it
  // (the store the chain is built from), each with its length.
  static std::string SentCertificates(PCCERT_CONTEXT certificate) {
    std::string key;
    const auto add = [&](PCCERT_CONTEXT one) {
      const DWORD length = one->cbCertEncoded;
      key.append(reinterpret_cast<const char*>(&length), sizeof(length));
      key.append(reinterpret_cast<const char*>(one->pbCertEncoded), length);
    };
    add(certificate);
    for (PCCERT_CONTEXT sent = ::CertEnumCertificatesInStore(certificate->hCertStore, nullptr);
         sent; sent = ::CertEnumCertificatesInStore(certificate->hCertStore, sent)) {
      add(sent);
    }
    return key;
  }

  void Deliver(Done done) {
    {
      const std::lock_guard lock(mutex_);
      done_jobs_.push_back(std::move(done));
    }
    ::SetEvent(done_);
  }

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return closing_ || !jobs_.empty(); });
      if (closing_) return;
      Job job = jobs_.Take();
      lock.unlock();
      Done done = Work(std::move(job));
      lock.lock();
      done_jobs_.push_back(std::move(done));
      ::SetEvent(done_);
    }
  }

  HANDLE done_;
  std::mutex mutex_;
  std::condition_variable changed_;
  HandshakeJobs<Job> jobs_;
  std::vector<Done> done_jobs_;
  static constexpr std::size_t kChainsKept = 64;  // distinct chains of one batch
  std::mutex chains_mutex_;  // held while a chain is built
  std::vector<std::pair<std::string, std::shared_ptr<const ScopedChain>>> chains_;
  bool closing_ = false;
  std::vector<std::thread> threads_;  // last: they start once the rest is made
};

// One batch of probes and the loop that drives them.
class Batch {
 public:
  Batch(std::span<const ProbeRequest> requests, const StopToken& stop, const ProbeEnded& ended)
      : requests_(requests), stop_(stop), ended_(ended), probes_(requests.size()) {}

  void Run() {
    const Clock::time_point begun = Clock::now();
    for (std::size_t i = 0; i < probes_.size(); ++i) {
      probes_[i].deadline = begun + requests_[i].limit;
    }
    open_ = probes_.size();
    try {
      Loop();
    } catch (const Failure& failure) {
      EndAll(FailedOther(failure.number()));
    } catch (...) {
      EndAll(FailedOther(0));
    }
  }

 private:
  enum class Phase {
    kConnecting,   // the connect is under way
    kHandshaking,  // the handshake waits for the server's bytes, or for the socket to take its own
    kWorking,      // a worker has the handshake
    kEnded,
  };

  struct Probe {
    Phase phase = Phase::kConnecting;
    Clock::time_point deadline;
    Clock::time_point begun;  // this try's connect
    Clock::time_point handed;  // when a worker was given its handshake last
    int steps = 0;             // of this try's handshake, given to a worker so far
    bool answered = false;     // the server has sent bytes in this try
    bool tried_again = false;
    ScopedSocket socket;
    std::unique_ptr<TlsHandshake> handshake_state;  // none while a worker has it
    std::string unsent;  // handshake bytes the socket has not taken yet
  };

  void Loop() {
    const auto stop_event = std::make_shared<StopEvent>();
    ScopedHandle worked(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!stop_event->IsValid() || !worked.IsValid()) {
      throw Failure(static_cast<long>(::GetLastError()), "No event could be made for a wait.");
    }
    const StopListener listener(stop_, stop_event);
    if (stop_.StopRequested()) return EndAll(Failed(NetFault::kStopped));
    try {
      EnsureWinsock();
    } catch (const Failure&) {
      return EndAll(Failed(NetFault::kNoNetwork));
    }
    // The sockets are spread over groups, each with an event of its own, so that a wake looks
    // only at the groups whose event was set: under Wine a select costs about 12 us a socket.
    const std::size_t groups = std::min(kGroups, probes_.size());
    for (std::size_t g = 0; g < groups; ++g) {
      group_events_.emplace_back(::WSACreateEvent());
      if (!group_events_.back().IsValid()) {
        throw Failure(static_cast<long>(::WSAGetLastError()),
                      "No event could be made for a wait.");
      }
    }
    to_look_at_.assign(groups, 1);
    try {
      credentials_.emplace();
    } catch (const ConnectionFailure& failure) {
      return EndAll(Failed(failure.fault()));
    }
    Workers workers(worked.Get());
    workers_ = &workers;
    for (std::size_t i = 0; i < probes_.size(); ++i) Guarded(i, [&] { BeginTry(i); });

    // The stop first, so that it wins; then the workers', then the groups'.
    std::vector<HANDLE> events = {stop_event->Get(), worked.Get()};
    for (const ScopedWsaEvent& event : group_events_) events.push_back(event.Get());
    while (open_ > 0) {
      if (stop_.StopRequested()) return EndAll(Failed(NetFault::kStopped));
      for (Done& done : workers.Take()) Finished(done);
      Clock::time_point now = Clock::now();
      Clock::time_point nearest = Clock::time_point::max();
      for (std::size_t i = 0; i < probes_.size(); ++i) {
        // A probe whose server answered and that is with the workers waits for this machine.
        if (probes_[i].phase == Phase::kEnded ||
            (probes_[i].phase == Phase::kWorking && probes_[i].answered)) {
          continue;
        }
        if (now >= probes_[i].deadline) {
          End(i, Failed(NetFault::kTimedOut));
        } else {
          nearest = std::min(nearest, probes_[i].deadline);
        }
      }
      if (open_ == 0) break;
      NoteSetGroups(std::span<const HANDLE>(events).subspan(2));
      for (std::size_t g = 0; g < groups; ++g) {
        if (!to_look_at_[g]) continue;
        to_look_at_[g] = 0;
        ServeReadySockets(g);
      }
      if (open_ == 0) break;
      now = Clock::now();
      if (now >= nearest) continue;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(nearest - now);
      const DWORD woke = ::WaitForMultipleObjects(static_cast<DWORD>(events.size()),
                                                  events.data(), FALSE,
                                                  static_cast<DWORD>(left.count()));
      if (woke == WAIT_FAILED) {
        throw Failure(static_cast<long>(::GetLastError()), "A wait on the probes failed.");
      }
    }
  }

  // Marks the groups whose event is set as to be looked at, and resets their events: before
  // the look, so that an event that comes after it sets them again. Each call finds the lowest
  // set event, so this costs one call a set group and one more.
  void NoteSetGroups(std::span<const HANDLE> group_events) {
    for (;;) {
      const DWORD woke = ::WaitForMultipleObjects(static_cast<DWORD>(group_events.size()),
                                                  group_events.data(), FALSE, 0);
      if (woke >= WAIT_OBJECT_0 + group_events.size()) return;  // none set, or the wait failed
      const std::size_t g = woke - WAIT_OBJECT_0;
      ::WSAResetEvent(group_events[g]);
      to_look_at_[g] = 1;
    }
  }

  // Looks at every socket of group `g` that waits for the network and serves those that are
  // ready.
  void ServeReadySockets(std::size_t g) {
    readable_.Clear();
    writable_.Clear();
    failed_.Clear();
    for (std::size_t i = g; i < probes_.size(); i += group_events_.size()) {
      const Probe& probe = probes_[i];
      if (probe.phase == Phase::kConnecting) {
        writable_.Add(probe.socket.Get());
        failed_.Add(probe.socket.Get());
      } else if (probe.phase == Phase::kHandshaking) {
        readable_.Add(probe.socket.Get());
        if (!probe.unsent.empty()) writable_.Add(probe.socket.Get());
      }
    }
    if (readable_.empty() && writable_.empty()) return;
    timeval now{0, 0};
    const int count = ::select(0, readable_.Prepare(), writable_.Prepare(), failed_.Prepare(),
                               &now);
    if (count == SOCKET_ERROR) {
      throw Failure(static_cast<long>(::WSAGetLastError()), "A look at the sockets failed.");
    }
    if (count == 0) return;
    // A socket's probe is looked for afresh each time among the group's: serving one probe
    // may end it.
    const auto each_ready = [&](SocketSet& set, auto serve) {
      for (const SOCKET socket : set.Ready()) {
        for (std::size_t i = g; i < probes_.size(); i += group_events_.size()) {
          if (probes_[i].socket.Get() != socket) continue;
          Guarded(i, [&] { serve(i); });
          break;
        }
      }
    };
    each_ready(failed_, [&](std::size_t i) {
      if (probes_[i].phase != Phase::kConnecting) return;
      ConnectResult(probes_[i].socket.Get());
      throw ConnectionFailure(NetFault::kAborted, "The connection failed.");  // gave no code
    });
    each_ready(writable_, [&](std::size_t i) {
      if (probes_[i].phase == Phase::kConnecting) {
        Connected(i);
      } else if (probes_[i].phase == Phase::kHandshaking) {
        SendUnsent(probes_[i]);
      }
    });
    each_ready(readable_, [&](std::size_t i) {
      if (probes_[i].phase == Phase::kHandshaking) Received(i);
    });
  }

  // Runs `step` for probe `i`; a failure it throws ends that probe alone.
  template <typename Step>
  void Guarded(std::size_t i, Step step) {
    try {
      step();
    } catch (const ConnectionFailure& failure) {
      Fail(i, failure.fault());
    } catch (const Failure& failure) {
      End(i, FailedOther(failure.number()));
    } catch (const std::bad_alloc&) {
      End(i, FailedOther(static_cast<long>(ERROR_NOT_ENOUGH_MEMORY)));
    }
  }

  // Begins a try of probe `i`: the socket made and its connect begun.
  void BeginTry(std::size_t i) {
    Probe& probe = probes_[i];
    probe.phase = Phase::kConnecting;
    probe.begun = Clock::now();
    probe.steps = 0;
    probe.answered = false;
    probe.socket = BeginTcpConnect(requests_[i].address, kHttpsPort, GroupEvent(i));
  }

  // The connect succeeded: select found the socket writable, which it is only once connected
  // (a failed connect is among the failed, served first).
  void Connected(std::size_t i) {
    Probe& probe = probes_[i];
    Hand(probe);
    workers_->Add(Job{i, std::make_unique<TlsHandshake>(*credentials_, requests_[i].host), {},
                      &requests_[i].host, probe.steps++});
  }

  // Sends what the socket takes of the probe's unsent bytes; the rest waits for FD_WRITE.
  static void SendUnsent(Probe& probe) {
    while (!probe.unsent.empty()) {
      const int sent = ::send(probe.socket.Get(), probe.unsent.data(),
                              static_cast<int>(probe.unsent.size()), 0);
      if (sent == SOCKET_ERROR) {
        const int error = ::WSAGetLastError();
        if (error == WSAEWOULDBLOCK) return;
        throw SocketFailure(error);
      }
      probe.unsent.erase(0, static_cast<std::size_t>(sent));
    }
  }

  // Hands what the server sent to a worker, which steps the handshake with it.
  void Received(std::size_t i) {
    Probe& probe = probes_[i];
    char buffer[16 * 1024];
    const int got = ::recv(probe.socket.Get(), buffer, sizeof(buffer), 0);
    if (got == SOCKET_ERROR) {
      const int error = ::WSAGetLastError();
      if (error == WSAEWOULDBLOCK) return;
      throw SocketFailure(error);
    }
    // During the handshake a close is a reset: the server broke it off.
    if (got == 0) throw ConnectionFailure(NetFault::kReset, "The peer closed the connection.");
    probe.answered = true;
    Hand(probe);
    workers_->Add(Job{i, std::move(probe.handshake_state),
                      std::string(buffer, static_cast<std::size_t>(got)), &requests_[i].host,
                      probe.steps++});
  }

  // Gives the probe's handshake to the workers: once its server has answered, its time from
  // now until it comes back is this machine's, not its server's.
  static void Hand(Probe& probe) {
    probe.phase = Phase::kWorking;
    probe.handed = Clock::now();
  }

  // Takes back a handshake from a worker: sends what it made, waits for the server again, or
  // ends the probe.
  void Finished(Done& done) {
    const std::size_t i = done.probe;
    Probe& probe = probes_[i];
    if (probe.phase != Phase::kWorking) return;  // ended meanwhile: its time or the stop
    if (probe.answered) {
      probe.deadline += Clock::now() - probe.handed;  // the workers' time, not the server's
    } else if (Clock::now() >= probe.deadline) {
      return End(i, Failed(NetFault::kTimedOut));
    }
    probe.handshake_state = std::move(done.handshake);
    probe.unsent += done.to_send;
    if (!done.ended) {
      // Bytes that came while the worker had it set the group's event then, and may have
      // been looked past: its group is looked at again.
      probe.phase = Phase::kHandshaking;
      to_look_at_[i % group_events_.size()] = 1;
      return Guarded(i, [&] { SendUnsent(probe); });
    }
    // The handshake's last bytes go if the socket takes them now; the connection is let go.
    try {
      SendUnsent(probe);
    } catch (const ConnectionFailure&) {
      // Over already: what the server makes of the end does not matter.
    }
    if (done.by_fault) return Fail(i, done.fault);
    ProbeOutcome outcome = done.outcome;
    if (outcome.handshake) {
      outcome.handshake =
          std::chrono::ceil<std::chrono::milliseconds>(done.handshaken - probe.begun);
    }
    End(i, outcome);
  }

  // Ends probe `i` with `fault`, unless the fault is the secure channel's: that gets one more
  // try within the same limit. Wine's Schannel fails about one handshake in a thousand run side
  // by side with SEC_E_INTERNAL_ERROR, which a second try does not meet; the time is then the
  // second try's, from its own connect.
  void Fail(std::size_t i, NetFault fault) {
    Probe& probe = probes_[i];
    if (probe.phase == Phase::kEnded) return;
    if (fault == NetFault::kChannel && !probe.tried_again && !stop_.StopRequested() &&
        Clock::now() < probe.deadline) {
      probe.tried_again = true;
      Release(probe);
      Guarded(i, [&] { BeginTry(i); });
      return;
    }
    End(i, Failed(fault));
  }

  void End(std::size_t i, const ProbeOutcome& outcome) {
    Probe& probe = probes_[i];
    if (probe.phase == Phase::kEnded) return;
    Release(probe);
    probe.phase = Phase::kEnded;
    --open_;
    ended_(i, outcome);
  }

  void EndAll(const ProbeOutcome& outcome) {
    for (std::size_t i = 0; i < probes_.size(); ++i) End(i, outcome);
  }

  // Lets the probe's connection go: the handshake's context first, then its socket.
  void Release(Probe& probe) {
    probe.handshake_state.reset();
    probe.unsent.clear();
    probe.socket.Reset();
  }

  std::span<const ProbeRequest> requests_;
  const StopToken& stop_;
  const ProbeEnded& ended_;
  // The event of the group of probe `i`, which its socket's network events set.
  WSAEVENT GroupEvent(std::size_t i) const { return group_events_[i % group_events_.size()].Get(); }

  // Groups of sockets: with the stop's and the workers' events, at most 64 handles to wait on.
  static constexpr std::size_t kGroups = 60;
  std::vector<ScopedWsaEvent> group_events_;  // outlive every socket whose events set them
  std::vector<char> to_look_at_;              // by group: its event was set, or a probe of it
                                              // came back from a worker
  std::optional<TlsCredentials> credentials_;        // outlives every handshake made with them
  std::vector<Probe> probes_;
  std::size_t open_ = 0;  // probes not ended
  Workers* workers_ = nullptr;  // Loop's own, while it runs
  SocketSet readable_;
  SocketSet writable_;
  SocketSet failed_;
};

class SchannelAddressProber final : public AddressProber {
 public:
  void WarmUp(std::chrono::milliseconds, const StopToken&) override {
    // Loading the root store once is what makes later verifications quick; it needs no
    // server, and it is over within the ~150 ms of one verification from cold.
    try {
      WarmUpCertificateVerification();
    } catch (...) {
      // Only a warm-up: the probes verify anyway.
    }
  }

  void ProbeAll(std::span<const ProbeRequest> requests, const StopToken& stop,
                const ProbeEnded& ended) override {
    if (requests.empty()) return;
    Batch(requests, stop, ended).Run();
  }
};

}  // namespace

std::unique_ptr<AddressProber> MakeSchannelAddressProber() {
  return std::make_unique<SchannelAddressProber>();
}

}  // namespace hostwick
