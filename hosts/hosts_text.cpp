/*
 * Takes hosts text apart. ReadAddressLine cuts a line at its first '#' and walks the fields before
 * it, the first as the address and the rest as names; CurrentBlockText widens the bytes that
 * FindHostsBlock places between the markers.
 */
#include "hosts/hosts_text.h"

#include <algorithm>
#include <utility>

namespace hostwick {

std::optional<AddressLine> ReadAddressLine(TextView line, AddressLineReading reading) {
  const bool strict = reading == AddressLineReading::kStrict;
  const std::size_t comment = std::min(line.find(L'#'), line.size());
  const TextView fields = line.substr(0, comment);
  if (strict && std::any_of(fields.begin(), fields.end(),
                            [](wchar_t c) { return !IsBlank(c) && (c < 0x21 || c > 0x7E); })) {
    return std::nullopt;
  }
  AddressLine parts;
  bool first = true;
  bool address = false;
  ForEachField(fields, [&](TextView field) {
    const auto begin = static_cast<std::size_t>(field.data() - line.data());
    if (!std::exchange(first, false)) {
      parts.names.push_back(LowerAscii(field));
      parts.name_begins.push_back(begin);
      return true;
    }
    const std::optional<IpAddress> parsed = ParseIpAddress(field);
    // Ends the walk with `address` still false, which refuses the line below.
    if (!parsed) return false;
    address = true;
    parts.address = *parsed;
    parts.address_begin = begin;
    parts.address_end = begin + field.size();
    return true;
  });
  if (!address || parts.names.empty()) return std::nullopt;
  // A name was found before the '#', so `comment` is above zero and the index is in range.
  if (strict && comment < line.size() && !IsBlank(line[comment - 1])) return std::nullopt;
  return parts;
}

Text CurrentBlockText(BytesView content) {
  const HostsBlockAt at = FindHostsBlock(content);
  if (!at.ended()) return {};
  Text block;
  for (char c : content.substr(at.inside, at.end - at.inside)) {
    // Where plain char is signed, a byte such as 0xE4 is negative and would pass the test below as
    // ASCII.
    const auto byte = static_cast<unsigned char>(c);
    block.push_back(byte < 0x80 ? static_cast<wchar_t>(byte) : L'?');
  }
  return block;
}

}  // namespace hostwick
