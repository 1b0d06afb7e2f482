#include "net/ip_address.h"

#include <array>

namespace hostwick {
namespace {

void AppendHex(std::string& out, unsigned value) {
  constexpr char kDigits[] = "0123456789abcdef";
  bool started = false;
  for (int shift = 12; shift >= 0; shift -= 4) {
    const unsigned digit = (value >> shift) & 0xf;
    if (digit != 0 || started || shift == 0) {
      out += kDigits[digit];
      started = true;
    }
  }
}

void AppendV4(std::string& out, const std::uint8_t* bytes) {
  for (int i = 0; i < 4; ++i) {
    if (i > 0) out += '.';
    out += std::to_string(bytes[i]);
  }
}

}  // namespace

std::string FormatIpAddress(const IpAddress& address) {
  std::string out;
  if (address.family == IpAddress::Family::kV4) {
    AppendV4(out, address.bytes.data());
    return out;
  }
  std::array<unsigned, 8> groups{};
  for (int i = 0; i < 8; ++i) groups[i] = address.bytes[2 * i] << 8 | address.bytes[2 * i + 1];

  // IPv4-mapped addresses keep their dotted tail, as RFC 5952 recommends.
  const bool mapped = groups[0] == 0 && groups[1] == 0 && groups[2] == 0 && groups[3] == 0 &&
                      groups[4] == 0 && groups[5] == 0xffff;
  const int group_count = mapped ? 6 : 8;

  int best_start = -1;
  int best_length = 1;  // a single zero group is never shortened
  for (int i = 0; i < group_count;) {
    if (groups[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < group_count && groups[j] == 0) ++j;
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }

  for (int i = 0; i < group_count; ++i) {
    if (i == best_start) {
      out += "::";
      i += best_length - 1;
      continue;
    }
    if (!out.empty() && out.back() != ':') out += ':';
    AppendHex(out, groups[i]);
  }
  if (mapped) {
    if (out.back() != ':') out += ':';
    AppendV4(out, address.bytes.data() + 12);
  }
  return out;
}

Text AddressText(const IpAddress& address) {
  const std::string text = FormatIpAddress(address);
  return Text(text.begin(), text.end());
}

}  // namespace hostwick
