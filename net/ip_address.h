#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace hostwick {

// An IPv4 or IPv6 address as its bytes in network order.
struct IpAddress {
  enum class Family { kV4, kV6 };

  Family family = Family::kV4;
  // The four bytes of an IPv4 address come first; the rest stay zero.
  std::array<std::uint8_t, 16> bytes{};
  // The interface a link-local IPv6 address is on (its zone, "fe80::1%12"), as a DNS server of
  // the system's may need; 0 for none. No text of the program carries one.
  std::uint32_t zone = 0;

  friend bool operator==(const IpAddress&, const IpAddress&) = default;
};

// The address `text` writes, or nothing when `text` is not exactly one address: IPv4 in strict
// dotted decimal (four decimal parts 0-255, none with a sign or a leading zero), or IPv6 in any
// of its text forms (groups, one "::", a dotted IPv4 tail) without a zone or a prefix length.
std::optional<IpAddress> ParseIpAddress(std::string_view text);

// The same for wide text: anything outside ASCII is no address.
std::optional<IpAddress> ParseIpAddress(std::wstring_view text);

// The canonical text of `address`: dotted decimal, or IPv6 as RFC 5952 writes it (lower case,
// the longest run of two or more zero groups shortened to "::", IPv4-mapped ones with a dotted
// tail).
std::string FormatIpAddress(const IpAddress& address);

// FormatIpAddress as text: how the hosts file, the window and the probes write an address.
Text AddressText(const IpAddress& address);

// Whether `address` names one host on the public internet: not unspecified, loopback, private,
// shared, link-local, multicast, broadcast, or any range set aside for documentation,
// benchmarking, protocol use, translation or the future.
bool IsPublicUnicast(const IpAddress& address);

}  // namespace hostwick
