#include "proof/look_up_addresses.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "platform/failure.h"

namespace hostwick {

std::vector<Text> DnsServersToAsk(DnsClient& dns) {
  std::vector<Text> servers;
  const auto add = [&](Text server, std::size_t up_to) {
    if (servers.size() < up_to &&
        std::find(servers.begin(), servers.end(), server) == servers.end()) {
      servers.push_back(std::move(server));
    }
  };
  // A public one is always among them: the system's may all answer falsely alike.
  for (Text& server : dns.SystemServers()) add(std::move(server), kMaxDnsServers - 1);
  for (TextView server : kPublicDnsServers) add(Text(server), kMaxDnsServers);
  return servers;
}

DnsLookup::DnsLookup(DnsClient& dns, Clock& clock, RandomSource& random, BackgroundWork& work,
                     std::span<const Text> names, std::span<const Text> servers,
                     std::chrono::milliseconds limit)
    : names_(names.begin(), names.end()), deadline_(clock.Now() + limit), exchanges_(clock, work) {
  // The same questions to every server, each with an id of its own, so that an answer is
  // matched to its question by id first; names DNS cannot carry are not asked.
  std::vector<Bytes> queries;
  std::set<std::uint16_t> ids;
  for (std::size_t name = 0; name < names_.size(); ++name) {
    for (DnsType type : {DnsType::kA, DnsType::kAaaa}) {
      auto id = static_cast<std::uint16_t>(random.NextSingle() * 65536.0f);
      while (!ids.insert(id).second) ++id;
      try {
        queries.push_back(BuildDnsQuery(id, names_[name], type));
      } catch (const Failure&) {
        continue;
      }
      questions_.push_back(Question{id, name, type});
    }
  }
  if (queries.empty()) return;
  auto sent = std::make_shared<const std::vector<Bytes>>(std::move(queries));
  // An exchange hands back its datagrams only when it ends, so it ends a little before the
  // look-up does, and a server that leaves one question unanswered still counts.
  const std::chrono::milliseconds exchange_limit =
      limit - std::min(limit / 5, std::chrono::milliseconds(100));
  for (const Text& server : servers) {
    try {
      exchanges_.Start(1, [&dns, sent, server, exchange_limit](
                              const StopToken& stop,
                              const FanOut<std::vector<Bytes>>::Report& report) {
        std::vector<Bytes> datagrams;
        try {
          datagrams = dns.Exchange(server, *sent, exchange_limit, stop);
        } catch (...) {
          // A server that cannot be asked gives nothing.
        }
        report(0, std::move(datagrams));
      });
    } catch (const Failure&) {
      // No thread for this server: the others answer.
    }
  }
}

DnsAnswers DnsLookup::Answers(const StopToken& stop) {
  const WaitEnd end = exchanges_.Wait(deadline_, stop);
  const std::vector<std::optional<std::vector<Bytes>>> answers = exchanges_.Slots();
  exchanges_.Close();
  if (end == WaitEnd::kStopped) throw Failure(kCancelled, "The DNS lookup was cancelled.");

  DnsAnswers found;
  for (const std::optional<std::vector<Bytes>>& answer : answers) {
    if (!answer) continue;
    for (const Bytes& datagram : *answer) {
      const std::optional<std::uint16_t> id = DnsResponseId(datagram);
      if (!id) continue;
      const auto question = std::find_if(questions_.begin(), questions_.end(),
                                         [&](const Question& q) { return q.id == *id; });
      if (question == questions_.end()) continue;
      const std::optional<std::vector<IpAddress>> addresses =
          ParseDnsResponse(datagram, question->id, names_[question->name], question->type);
      if (!addresses || addresses->empty()) continue;
      std::vector<IpAddress>& list = found[LowerAscii(names_[question->name])];
      for (const IpAddress& address : *addresses) {
        if (std::find(list.begin(), list.end(), address) == list.end()) list.push_back(address);
      }
    }
  }
  return found;
}

DnsAnswers LookUpAddresses(DnsClient& dns, Clock& clock, RandomSource& random, BackgroundWork& work,
                           std::span<const Text> names, std::span<const Text> servers,
                           std::chrono::milliseconds limit, StopToken stop) {
  // The exchanges go on after a look-up that gives up on them, so none starts once the look-up
  // is given up already: whoever asked may be about to end the client's life.
  if (stop.StopRequested()) throw Failure(kCancelled, "The DNS lookup was cancelled.");
  DnsLookup lookup(dns, clock, random, work, names, servers, limit);
  return lookup.Answers(stop);
}

}  // namespace hostwick
