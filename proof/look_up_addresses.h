#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "net/dns_client.h"
#include "net/dns_message.h"
#include "platform/background_work.h"
#include "platform/clock.h"
#include "platform/fan_out.h"
#include "platform/random_source.h"
#include "platform/stop.h"
#include "proof/address_candidates.h"

namespace hostwick {

// The servers asked at most: a few, so that a proof of a long list stays a handful of queries
// per name.
inline constexpr std::size_t kMaxDnsServers = 3;

// The servers to ask, each once: the system's own, then kPublicDnsServers, kMaxDnsServers in
// all, at least one of them public.
std::vector<IpAddress> DnsServersToAsk(DnsClient& dns);

// One look-up of many names at many servers, asked at once and answered while its owner goes
// on with other work: each server gets one A and one AAAA query per name, on a thread of
// `work` of its own. The exchanges still running when it ends are asked to stop and never
// waited for; they touch only state they share ownership of and `dns`, which must outlive
// `work`.
class DnsLookup {
 public:
  // Asks every server of `servers` about every name of `names` (those DNS can carry), now;
  // the answers count until `limit` from now.
  DnsLookup(DnsClient& dns, Clock& clock, RandomSource& random, BackgroundWork& work,
            std::span<const Text> names, std::span<const IpAddress> servers,
            std::chrono::milliseconds limit);

  // Waits until every server has answered, the limit has passed or `stop` is requested, and
  // returns what the answers gave: for each name that got any, its addresses (public or not),
  // no address twice, in the order of the servers and of their answers. A server that fails or
  // answers late or with garbage gives nothing. Throws Failure(kCancelled) soon after `stop`.
  DnsAnswers Answers(const StopToken& stop);

 private:
  std::shared_ptr<const std::vector<DnsQuery>> queries_;
  Clock::Ticks deadline_;
  FanOut<std::vector<DnsResponse>> exchanges_;  // one slot per server
};

// A DnsLookup waited for at once: its Answers.
DnsAnswers LookUpAddresses(DnsClient& dns, Clock& clock, RandomSource& random, BackgroundWork& work,
                           std::span<const Text> names, std::span<const IpAddress> servers,
                           std::chrono::milliseconds limit, StopToken stop);

}  // namespace hostwick
