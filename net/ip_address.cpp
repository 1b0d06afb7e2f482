#include "net/ip_address.h"

#include <algorithm>
#include <cstddef>

namespace hostwick {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads strict dotted decimal into out[0..3]. A part with a leading zero is refused: the C
// library's inet_aton and older Windows resolvers read "010" as octal 8, others as decimal 10,
// so such a text names different hosts to different readers; no published list writes one.
bool ParseV4(std::string_view text, std::uint8_t* out) {
  std::size_t pos = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (pos >= text.size() || text[pos] != '.') return false;
      ++pos;
    }
    const std::size_t start = pos;
    int value = 0;
    while (pos < text.size() && IsDigit(text[pos]) && pos - start < 3) {
      value = value * 10 + (text[pos] - '0');
      ++pos;
    }
    const std::size_t digits = pos - start;
    if (digits == 0 || value > 255) return false;
    if (digits > 1 && text[start] == '0') return false;
    out[part] = static_cast<std::uint8_t>(value);
  }
  return pos == text.size();
}

// Reads the IPv6 text forms: up to eight groups of one to four hex digits, at most one "::"
// standing for one or more zero groups, and optionally a dotted IPv4 address as the last 32 bits.
bool ParseV6(std::string_view text, std::uint8_t* out) {
  std::array<std::uint16_t, 8> groups{};
  int count = 0;        // groups read so far
  int gap = -1;         // where "::" stands, counted in groups
  std::size_t pos = 0;

  if (text.size() >= 2 && text[0] == ':' && text[1] == ':') {
    gap = 0;
    pos = 2;
    if (pos == text.size()) {
      std::fill(out, out + 16, std::uint8_t{0});
      return true;
    }
  } else if (!text.empty() && text[0] == ':') {
    return false;
  }

  while (pos < text.size()) {
    if (count == 8) return false;
    // A dotted tail takes the place of the last two groups.
    const std::size_t next_colon = text.find(':', pos);
    const std::string_view piece = text.substr(pos, next_colon == std::string_view::npos
                                                        ? std::string_view::npos
                                                        : next_colon - pos);
    if (piece.find('.') != std::string_view::npos) {
      if (next_colon != std::string_view::npos || count > 6) return false;
      std::uint8_t v4[4];
      if (!ParseV4(piece, v4)) return false;
      groups[count++] = static_cast<std::uint16_t>(v4[0] << 8 | v4[1]);
      groups[count++] = static_cast<std::uint16_t>(v4[2] << 8 | v4[3]);
      pos = text.size();
      break;
    }
    if (piece.empty() || piece.size() > 4) return false;
    unsigned value = 0;
    for (char c : piece) {
      const int h = HexValue(c);
      if (h < 0) return false;
      value = value << 4 | static_cast<unsigned>(h);
    }
    groups[count++] = static_cast<std::uint16_t>(value);
    pos += piece.size();
    if (pos == text.size()) break;
    // pos is at a colon; a second one right after it is the gap.
    ++pos;
    if (pos < text.size() && text[pos] == ':') {
      if (gap >= 0) return false;
      gap = count;
      ++pos;
      if (pos == text.size()) break;
    } else if (pos == text.size()) {
      return false;  // a single trailing colon
    }
  }

  if (gap < 0) {
    if (count != 8) return false;
  } else {
    // "::" stands for at least one group.
    if (count > 7) return false;
    const int tail = count - gap;
    std::array<std::uint16_t, 8> spread{};
    for (int i = 0; i < gap; ++i) spread[i] = groups[i];
    for (int i = 0; i < tail; ++i) spread[8 - tail + i] = groups[gap + i];
    groups = spread;
  }
  for (int i = 0; i < 8; ++i) {
    out[2 * i] = static_cast<std::uint8_t>(groups[i] >> 8);
    out[2 * i + 1] = static_cast<std::uint8_t>(groups[i] & 0xff);
  }
  return true;
}

// A range of addresses: the first `length` bits of `prefix`.
struct Range {
  std::array<std::uint8_t, 16> prefix;
  int length;
};

bool InRange(const IpAddress& address, const Range& range) {
  const int whole = range.length / 8;
  for (int i = 0; i < whole; ++i) {
    if (address.bytes[i] != range.prefix[i]) return false;
  }
  const int rest = range.length % 8;
  if (rest == 0) return true;
  const auto mask = static_cast<std::uint8_t>(0xff << (8 - rest));
  return (address.bytes[whole] & mask) == (range.prefix[whole] & mask);
}

// IPv4 ranges that never name one public host (IANA's special-purpose registry, RFC 6890 and
// its successors).
constexpr Range kNotPublicV4[] = {
    {{0}, 8},                 // "this network", 0.0.0.0 among it
    {{10}, 8},                // private
    {{100, 64}, 10},          // shared address space (carrier-grade NAT)
    {{127}, 8},               // loopback
    {{169, 254}, 16},         // link-local
    {{172, 16}, 12},          // private
    {{192, 0, 0}, 24},        // IETF protocol assignments
    {{192, 0, 2}, 24},        // documentation (TEST-NET-1)
    {{192, 88, 99}, 24},      // 6to4 relay anycast, withdrawn
    {{192, 168}, 16},         // private
    {{198, 18}, 15},          // benchmarking
    {{198, 51, 100}, 24},     // documentation (TEST-NET-2)
    {{203, 0, 113}, 24},      // documentation (TEST-NET-3)
    {{224}, 4},               // multicast
    {{240}, 4},               // reserved for future use, 255.255.255.255 (broadcast) among it
};

// All public IPv6 unicast lies in 2000::/3; everything outside it (unspecified, loopback,
// IPv4-mapped and -compatible, NAT64, discard, unique local, link-local, multicast) is not.
constexpr Range kGlobalUnicastV6 = {{0x20}, 3};

// Ranges inside 2000::/3 that are not one public host, or that stand for an IPv4 address and
// so would bring back what the IPv4 table refuses.
constexpr Range kNotPublicV6[] = {
    {{0x20, 0x01, 0x00, 0x00}, 23},  // IETF protocol assignments: Teredo, benchmarking, ORCHID
    {{0x20, 0x01, 0x0d, 0xb8}, 32},  // documentation
    {{0x20, 0x02}, 16},              // 6to4, which embeds an IPv4 address
    {{0x3f, 0xff, 0x00}, 20},        // documentation
};

}  // namespace

std::optional<IpAddress> ParseIpAddress(std::string_view text) {
  IpAddress address;
  if (text.find(':') == std::string_view::npos) {
    address.family = IpAddress::Family::kV4;
    if (!ParseV4(text, address.bytes.data())) return std::nullopt;
  } else {
    address.family = IpAddress::Family::kV6;
    if (!ParseV6(text, address.bytes.data())) return std::nullopt;
  }
  return address;
}

bool IsPublicUnicast(const IpAddress& address) {
  if (address.family == IpAddress::Family::kV4) {
    for (const Range& range : kNotPublicV4) {
      if (InRange(address, range)) return false;
    }
    return true;
  }
  if (!InRange(address, kGlobalUnicastV6)) return false;
  for (const Range& range : kNotPublicV6) {
    if (InRange(address, range)) return false;
  }
  return true;
}

std::optional<IpAddress> ParseIpAddress(std::wstring_view text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (wchar_t c : text) {
    if (c <= 0 || c > 0x7F) return std::nullopt;
    narrow.push_back(static_cast<char>(c));
  }
  return ParseIpAddress(std::string_view(narrow));
}

}  // namespace hostwick
