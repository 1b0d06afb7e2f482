#pragma once

// A stand-in for the DNS exchange: each server answers every A or AAAA query it is sent with the
// addresses the test gave it for the name, or stays silent until its stop, or fails; it can also
// add datagrams of its own (forged, garbage) to what it hands back.

#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/dns_client.h"
#include "net/ip_address.h"
#include "platform/failure.h"
#include "testing/thread_waits.h"

namespace hostwick::testing {

class FakeDnsClient final : public DnsClient {
 public:
  struct Server {
    std::map<std::string, std::vector<std::string>> records;  // name → address texts
    bool silent = false;      // hands back nothing until its stop or its limit
    bool fails = false;       // throws: nothing could be sent
    std::vector<Bytes> extra;  // handed back besides the answers
  };

  std::vector<IpAddress> SystemServers() override {
    if (system_servers_error) std::rethrow_exception(system_servers_error);
    std::vector<IpAddress> addresses;
    for (const Text& server : system_servers) addresses.push_back(*ParseIpAddress(server));
    return addresses;
  }

  // Answers each query as the server's records say, and hands back, as the real client does,
  // only the datagrams that read as a response to one of the queries not yet answered.
  std::vector<DnsResponse> Exchange(const IpAddress& address, std::span<const DnsQuery> queries,
                                    std::chrono::milliseconds limit, StopToken stop) override {
    const Text server = AddressText(address);
    std::unique_lock lock(mutex_);
    asked_.push_back(server);
    limits_.push_back(limit);
    std::vector<std::string> names;
    for (const DnsQuery& query : queries) names.push_back(QuestionName(query.message));
    questions_.push_back(std::move(names));
    const Server behaviour = servers[server];
    if (behaviour.fails) throw Failure(10065, "unreachable");
    if (behaviour.silent) {
      ++waiting_;
      changed_.notify_all();
      WaitUnlessStopped(changed_, lock, stop, [] { return false; });
      --waiting_;
      changed_.notify_all();
      return {};
    }
    std::vector<Bytes> datagrams;
    for (const DnsQuery& query : queries) datagrams.push_back(AnswerTo(query.message, behaviour));
    // What a forger sends comes first, as it would race the real answers.
    datagrams.insert(datagrams.begin(), behaviour.extra.begin(), behaviour.extra.end());
    std::vector<DnsResponse> responses;
    std::vector<bool> answered(queries.size(), false);
    for (const Bytes& datagram : datagrams) {
      const std::optional<DnsResponse> response = DnsResponse::Read(datagram);
      if (!response) continue;
      for (std::size_t i = 0; i < queries.size(); ++i) {
        if (!answered[i] && response->Answers(queries[i].id, queries[i].name, queries[i].type)) {
          answered[i] = true;
          responses.push_back(*response);
          break;
        }
      }
    }
    ++answered_;
    changed_.notify_all();
    return responses;
  }

  // Waits (ten real seconds at most) until `count` exchanges have handed back their answers.
  bool WaitForAnswered(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return answered_ >= count; });
  }

  // Waits (ten real seconds at most) until no silent exchange is waiting any more.
  bool WaitUntilNoneWaits() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return waiting_ == 0; });
  }

  // Waits until `count` silent exchanges are waiting.
  bool WaitForWaiting(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return waiting_ >= count; });
  }

  // The answer a server gives to `query`: the query turned into a response, with one record per
  // address of the asked type, each owned by the question's name through a pointer.
  static Bytes AnswerTo(const Bytes& query, const Server& server) {
    Bytes answer = query;
    answer[2] = static_cast<char>(0x81);
    answer[3] = static_cast<char>(0x80);
    const std::string name = QuestionName(query);
    const std::size_t at = 12 + (name.empty() ? 0 : name.size() + 1);  // the name's last byte
    const bool v6 = answer[at + 2] == 28;
    int count = 0;
    const auto found = server.records.find(name);
    if (found != server.records.end()) {
      for (const std::string& text : found->second) {
        const std::optional<IpAddress> address = ParseIpAddress(text);
        if (!address || (address->family == IpAddress::Family::kV6) != v6) continue;
        const std::size_t size = v6 ? 16 : 4;
        answer += Bytes("\xC0\x0C", 2);
        answer += Bytes{'\0', static_cast<char>(v6 ? 28 : 1), '\0', '\1', '\0', '\0', '\0', '\x3c',
                        '\0', static_cast<char>(size)};
        answer.append(reinterpret_cast<const char*>(address->bytes.data()), size);
        ++count;
      }
    }
    answer[7] = static_cast<char>(count);
    return answer;
  }

  // The name a query asks about, read back from its labels.
  static std::string QuestionName(const Bytes& query) {
    std::string name;
    std::size_t at = 12;
    while (query[at] != 0) {
      if (!name.empty()) name.push_back('.');
      name.append(query, at + 1, static_cast<std::size_t>(query[at]));
      at += 1 + static_cast<std::size_t>(query[at]);
    }
    return name;
  }

  // The names each exchange asked about, in the order of its queries.
  std::vector<std::vector<std::string>> questions() {
    const std::lock_guard lock(mutex_);
    return questions_;
  }

  // The servers asked so far, and the limit each exchange was given.
  std::vector<Text> asked() {
    const std::lock_guard lock(mutex_);
    return asked_;
  }
  std::vector<std::chrono::milliseconds> limits() {
    const std::lock_guard lock(mutex_);
    return limits_;
  }

  std::vector<Text> system_servers;
  std::exception_ptr system_servers_error;  // what SystemServers throws, when set
  std::map<Text, Server> servers;  // set before any exchange

 private:
  std::vector<Text> asked_;
  std::vector<std::vector<std::string>> questions_;
  std::vector<std::chrono::milliseconds> limits_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  int waiting_ = 0;
  int answered_ = 0;
};

}  // namespace hostwick::testing
