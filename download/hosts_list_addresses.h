#pragma once

#include <array>
#include <chrono>
#include <cstddef>

#include "platform/text.h"

namespace hostwick {

// Where the published hosts list is fetched from first.
inline constexpr TextView HostsListUrl = L"https://cdn.jsdelivr.net/gh/vantorel/github-hosts/hosts";

// The addresses the same hosts list is published at, in the order they are asked: the CDN
// first, then other CDNs' copies of it and last the repository itself, for networks where one
// of them is blocked.
inline constexpr std::array<TextView, 5> HostsListAddresses = {
    HostsListUrl,
    L"https://fastly.jsdelivr.net/gh/vantorel/github-hosts/hosts",
    L"https://gcore.jsdelivr.net/gh/vantorel/github-hosts/hosts",
    L"https://testingcf.jsdelivr.net/gh/vantorel/github-hosts/hosts",
    L"https://raw.githubusercontent.com/vantorel/github-hosts/HEAD/hosts",
};

// How long the addresses are given, and how big an answer may be.
struct RacePolicy {
  // The next address is asked once the one before it has failed, or after this long without a
  // usable answer.
  std::chrono::milliseconds stagger{2000};
  // An address that has not given a whole answer by then counts as failed.
  std::chrono::milliseconds attempt_limit{10000};
  // By then the download has an answer or has failed, whatever the network does.
  std::chrono::milliseconds deadline{30000};
  // The published list is a few kilobytes; anything past this is not it.
  std::size_t max_body = 2u << 20;
};

}  // namespace hostwick
