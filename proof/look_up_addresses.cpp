#include "proof/look_up_addresses.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

#include "platform/failure.h"

namespace hostwick {

std::vector<IpAddress> DnsServersToAsk(DnsClient& dns) {
  std::vector<IpAddress> servers;
  const auto add = [&](IpAddress server, std::size_t up_to) {
    if (servers.size() < up_to &&
        std::find(servers.begin(), servers.end(), server) == servers.end()) {
      servers.push_back(std::move(server));
    }
  };
  // A public one is always among them: the system's may all answer falsely alike.
  for (IpAddress& server : dns.SystemServers()) add(server, kMaxDnsServers - 1);
  for (TextView server : kPublicDnsServers) add(*ParseIpAddress(server), kMaxDnsServers);
  return servers;
}

DnsLookup::DnsLookup(DnsClient& dns, Clock& clock, RandomSource& random, BackgroundWork& work,
                     std::span<const Text> names, std::span<const IpAddress> servers,
                     std::chrono::milliseconds limit)
    : deadline_(clock.Now() + limit), exchanges_(clock, work) {
  // The same questions to every server, each with an id of its own, so that an answer is
  // matched to its question by id first; names DNS cannot carry are not asked.
  std::vector<DnsQuery> queries;
  std::set<std::uint16_t> ids;
  for (const Text& name : names) {
    for (DnsType type : {DnsType::kA, DnsType::kAaaa}) {
      auto id = static_cast<std::uint16_t>(random.NextSingle() * 65536.0f);
      while (!ids.insert(id).second) ++id;
      try {
        queries.push_back(DnsQuery{id, LowerAscii(name), type, BuildDnsQuery(id, name, type)});
      } catch (const Failure&) {
        continue;
      }
    }
  }
  if (queries.empty()) return;
  queries_ = std::make_shared<const std::vector<DnsQuery>>(std::move(queries));
  const std::shared_ptr<const std::vector<DnsQuery>> sent = queries_;
  // An exchange hands back its datagrams only when it ends, so it ends a little before the
  // look-up does, and a server that leaves one question unanswered still counts.
  const std::chrono::milliseconds exchange_limit =
      limit - std::min(limit / 5, std::chrono::milliseconds(100));
  for (const IpAddress& server : servers) {
    try {
      exchanges_.Start(1, [&dns, sent, server, exchange_limit](
                              const StopToken& stop,
                              const FanOut<std::vector<DnsResponse>>::Report& report) {
        std::vector<DnsResponse> responses;
        try {
          responses = dns.Exchange(server, *sent, exchange_limit, stop);
        } catch (...) {
          // A server that cannot be asked gives nothing.
        }
        report(0, std::move(responses));
      });
    } catch (const Failure&) {
      // No thread for this server: the others answer.
    }
  }
}

DnsAnswers DnsLookup::Answers(const StopToken& stop) {
  const WaitEnd end = exchanges_.Wait(deadline_, stop);
  const std::vector<std::optional<std::vector<DnsResponse>>> answers = exchanges_.Slots();
  exchanges_.Close();
  if (end == WaitEnd::kStopped) throw Failure(kCancelled, "The DNS lookup was cancelled.");

  DnsAnswers found;
  if (!queries_) return found;
  std::unordered_map<std::uint16_t, const DnsQuery*> by_id;
  for (const DnsQuery& query : *queries_) by_id.emplace(query.id, &query);
  for (const std::optional<std::vector<DnsResponse>>& answer : answers) {
    if (!answer) continue;
    for (const DnsResponse& response : *answer) {
      // The client has matched each response to a query; what the look-up takes is only ever
      // an answer to one of its own.
      const auto at = by_id.find(response.id());
      if (at == by_id.end()) continue;
      const DnsQuery& query = *at->second;
      if (!response.Answers(query.id, query.name, query.type) || response.addresses().empty()) {
        continue;
      }
      std::vector<IpAddress>& list = found[query.name];
      for (const IpAddress& address : response.addresses()) {
        if (std::find(list.begin(), list.end(), address) == list.end()) list.push_back(address);
      }
    }
  }
  return found;
}

DnsAnswers LookUpAddresses(DnsClient& dns, Clock& clock, RandomSource& random, BackgroundWork& work,
                           std::span<const Text> names, std::span<const IpAddress> servers,
                           std::chrono::milliseconds limit, StopToken stop) {
  // The exchanges go on after a look-up that gives up on them, so none starts once the look-up
  // is given up already: whoever asked may be about to end the client's life.
  if (stop.StopRequested()) throw Failure(kCancelled, "The DNS lookup was cancelled.");
  DnsLookup lookup(dns, clock, random, work, names, servers, limit);
  return lookup.Answers(stop);
}

}  // namespace hostwick
