#include "proof/look_up_addresses.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "net/dns_message.h"
#include "platform/background_work.h"
#include "platform/failure.h"

namespace hostwick {
namespace {

// One question to one server.
struct Question {
  std::uint16_t id = 0;
  std::size_t name = 0;  // index into the names
  DnsType type = DnsType::kA;
};

// What one server's exchange brought back.
struct ServerAnswer {
  std::vector<Bytes> datagrams;
  bool done = false;
};

// Owned jointly by the lookup and each server's thread.
struct SharedState {
  std::shared_ptr<WorkSignal> signal = std::make_shared<WorkSignal>();
  std::vector<ServerAnswer> answers;
  std::size_t finished = 0;
  StopSource stop;
};

}  // namespace

std::vector<Text> DnsServersToAsk(DnsClient& dns) {
  std::vector<Text> servers;
  std::vector<Text> all = dns.SystemServers();
  for (TextView server : kPublicDnsServers) all.emplace_back(server);
  for (Text& server : all) {
    if (std::find(servers.begin(), servers.end(), server) == servers.end()) {
      servers.push_back(std::move(server));
    }
  }
  return servers;
}

DnsAnswers LookUpAddresses(DnsClient& dns, Clock& clock, RandomSource& random, BackgroundWork& work,
                           std::span<const Text> names, std::span<const Text> servers,
                           std::chrono::milliseconds limit, StopToken stop) {
  DnsAnswers found;
  const Clock::Ticks deadline = clock.Now() + limit;

  // The same questions to every server, each with an id of its own, so that an answer is
  // matched to its question by id first; names DNS cannot carry are not asked.
  std::vector<Question> questions;
  std::vector<Bytes> queries;
  std::set<std::uint16_t> ids;
  // Far more names than any list of GitHub's holds; the ids stay distinct.
  const std::size_t asked = std::min<std::size_t>(names.size(), 1000);
  for (std::size_t name = 0; name < asked; ++name) {
    for (DnsType type : {DnsType::kA, DnsType::kAaaa}) {
      auto id = static_cast<std::uint16_t>(random.NextSingle() * 65536.0f);
      while (!ids.insert(id).second) ++id;
      try {
        queries.push_back(BuildDnsQuery(id, names[name], type));
      } catch (const Failure&) {
        continue;
      }
      questions.push_back(Question{id, name, type});
    }
  }
  if (queries.empty() || servers.empty()) return found;
  // The exchanges go on after a lookup that gives up on them, so none starts once the lookup
  // is given up already: whoever asked may be about to end the client's life.
  if (stop.StopRequested()) throw Failure(kCancelled, "The DNS lookup was cancelled.");

  auto shared = std::make_shared<SharedState>();
  shared->answers.resize(servers.size());
  SharedState& state = *shared;
  auto sent = std::make_shared<const std::vector<Bytes>>(std::move(queries));
  // An exchange hands back its datagrams only when it ends, so it ends a little before the
  // lookup does, and a server that leaves one question unanswered still counts.
  const std::chrono::milliseconds exchange_limit = limit - std::min(limit / 5, std::chrono::milliseconds(100));
  for (std::size_t server = 0; server < servers.size(); ++server) {
    work.Start(
        [shared, sent, &dns, server, address = servers[server], exchange_limit](const StopToken&) {
          std::vector<Bytes> datagrams;
          try {
            datagrams = dns.Exchange(address, *sent, exchange_limit, shared->stop.Token());
          } catch (...) {
            // A server that cannot be asked gives nothing.
          }
          const std::lock_guard lock(shared->signal->mutex);
          shared->answers[server] = ServerAnswer{std::move(datagrams), true};
          ++shared->finished;
          shared->signal->changed.notify_all();
        });
  }

  std::unique_lock lock(state.signal->mutex);
  const WaitEnd end = WaitForWork(clock, lock, state.signal, deadline, stop,
                                  [&] { return state.finished == servers.size(); });
  const std::vector<ServerAnswer> answers = state.answers;
  lock.unlock();
  state.stop.RequestStop();
  if (end == WaitEnd::kStopped) throw Failure(kCancelled, "The DNS lookup was cancelled.");

  for (const ServerAnswer& answer : answers) {
    for (const Bytes& datagram : answer.datagrams) {
      const std::optional<std::uint16_t> id = DnsResponseId(datagram);
      if (!id) continue;
      const auto question = std::find_if(questions.begin(), questions.end(),
                                         [&](const Question& q) { return q.id == *id; });
      if (question == questions.end()) continue;
      const std::optional<std::vector<IpAddress>> addresses =
          ParseDnsResponse(datagram, question->id, names[question->name], question->type);
      if (!addresses || addresses->empty()) continue;
      std::vector<IpAddress>& list = found[LowerAscii(names[question->name])];
      for (const IpAddress& address : *addresses) {
        if (std::find(list.begin(), list.end(), address) == list.end()) list.push_back(address);
      }
    }
  }
  return found;
}

}  // namespace hostwick
