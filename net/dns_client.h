#pragma once

// Asking DNS servers directly, bypassing the hosts file. The system side only carries
// datagrams: the queries are built and the answers parsed and checked by the portable codec
// (net/dns_message.h), and the servers are asked in parallel by the core
// (proof/look_up_addresses.h), which gives up on an exchange at its deadline without waiting
// for it, so an implementation must stay safe to return after that.

#include <chrono>
#include <span>
#include <vector>

#include "platform/stop.h"
#include "platform/text.h"

namespace hostwick {

// The public resolvers asked besides the system's own servers.
inline constexpr TextView kPublicDnsServers[] = {L"223.5.5.5", L"119.29.29.29", L"1.1.1.1"};

// UDP exchanges with DNS servers; safe to use from several threads at once.
class DnsClient {
 public:
  virtual ~DnsClient() = default;

  // The DNS servers this machine is configured to use, as IPv4 or IPv6 address texts, in the
  // system's order without repeats; empty when there are none or they cannot be read.
  virtual std::vector<Text> SystemServers() = 0;

  // Sends each of `queries` (whole DNS messages) as one datagram to UDP port 53 of `server`
  // (an address text) from one socket of its own, and returns the datagrams that come back from
  // that address and port, as they are, until as many as `queries` have arrived, `limit` has
  // passed or `stop` is requested. Throws Failure only when nothing can be sent at all.
  virtual std::vector<Bytes> Exchange(const Text& server, std::span<const Bytes> queries,
                                      std::chrono::milliseconds limit, StopToken stop) = 0;
};

}  // namespace hostwick
