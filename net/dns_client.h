#pragma once

// Asking DNS servers directly, bypassing the hosts file. The system side only carries
// datagrams: the queries are built and the answers parsed and checked by the portable codec
// (net/dns_message.h), and the servers are asked in parallel by the core
// (proof/look_up_addresses.h), which gives up on an exchange at its deadline without waiting
// for it, so an implementation must stay safe to return after that.

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "net/dns_message.h"
#include "net/ip_address.h"
#include "platform/stop.h"
#include "platform/text.h"

namespace hostwick {

// The public resolvers asked besides the system's own servers.
inline constexpr TextView kPublicDnsServers[] = {L"223.5.5.5", L"119.29.29.29", L"1.1.1.1"};

// One question to ask, and the message that asks it (BuildDnsQuery(id, name, type)).
struct DnsQuery {
  std::uint16_t id = 0;
  Text name;
  DnsType type = DnsType::kA;
  Bytes message;
};

// UDP exchanges with DNS servers; safe to use from several threads at once.
class DnsClient {
 public:
  virtual ~DnsClient() = default;

  // The DNS servers this machine is configured to use, in the system's order without repeats;
  // empty when there are none or they cannot be read.
  virtual std::vector<IpAddress> SystemServers() = 0;

  // Sends each of `queries` as one datagram to UDP port 53 of `server` from one socket of its
  // own, and returns the responses that come back from that address and port, each read once
  // (DnsResponse::Read) and answering one query not yet answered, in the order they came,
  // until every query has its answer, `limit` has passed or `stop` is requested. Throws Failure
  // only when nothing can be sent at all.
  virtual std::vector<DnsResponse> Exchange(const IpAddress& server,
                                            std::span<const DnsQuery> queries,
                                            std::chrono::milliseconds limit, StopToken stop) = 0;
};

}  // namespace hostwick
