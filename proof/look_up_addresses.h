#pragma once

#include <chrono>
#include <span>
#include <vector>

#include "net/dns_client.h"
#include "platform/background_work.h"
#include "platform/clock.h"
#include "platform/random_source.h"
#include "platform/stop.h"
#include "proof/address_candidates.h"

namespace hostwick {

// The servers to ask: the system's own, then kPublicDnsServers, each once.
std::vector<Text> DnsServersToAsk(DnsClient& dns);

// Asks each of `servers` for the A and AAAA records of each of `names`, every server at once on
// a thread of `work`, and returns by `limit` after the call what the answers gave: for each
// name that got any, its addresses (public or not; CollectCandidates filters), no address
// twice, in the order of `servers` and of their answers. A server that fails or answers
// late or with garbage gives nothing; nothing of it is an error. Throws Failure(kCancelled)
// soon after `stop` is requested. Exchanges still running when it returns are asked to stop
// and never waited for; they touch only state they share ownership of and `dns`, which must
// outlive `work`.
DnsAnswers LookUpAddresses(DnsClient& dns, Clock& clock, RandomSource& random, BackgroundWork& work,
                           std::span<const Text> names, std::span<const Text> servers,
                           std::chrono::milliseconds limit, StopToken stop);

}  // namespace hostwick
