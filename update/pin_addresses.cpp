#include "update/pin_addresses.h"

#include <string>
#include <utility>
#include <vector>

#include "update/address_line.h"

namespace hostwick {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// `line`, whose parts are `parts`, as one or more lines with the pins applied, each ended by
// `line_break`.
Text PinnedLine(TextView line, TextView line_break, const AddressLine& parts, const Pins& pins) {
  // Each name's address, and the distinct ones in the order of the names.
  std::vector<std::pair<IpAddress, std::vector<Text>>> groups;
  for (std::size_t i = 0; i < parts.names.size(); ++i) {
    const Text& name = parts.names[i];
    const auto pin = pins.find(name);
    const IpAddress& address = pin == pins.end() ? parts.address : pin->second;
    auto group = groups.begin();
    while (group != groups.end() && !(group->first == address)) ++group;
    if (group == groups.end()) {
      groups.emplace_back(address, std::vector<Text>{});
      group = std::prev(groups.end());
    }
    // The name as the line writes it.
    group->second.emplace_back(line.substr(parts.name_begins[i], name.size()));
  }

  const TextView indentation = line.substr(0, parts.address_begin);
  if (groups.size() == 1) {
    Text pinned(line);
    if (!(groups.front().first == parts.address)) {
      pinned.replace(parts.address_begin, parts.address_end - parts.address_begin,
                     AddressText(groups.front().first));
    }
    return pinned + Text(line_break);
  }

  // The whitespace after the address, and what follows the last name.
  std::size_t names_begin = parts.address_end;
  while (names_begin < line.size() && IsBlank(line[names_begin])) ++names_begin;
  const TextView separator = line.substr(parts.address_end, names_begin - parts.address_end);
  const std::size_t comment = std::min(line.find(L'#'), line.size());
  std::size_t names_end = comment;
  while (names_end > names_begin && IsBlank(line[names_end - 1])) --names_end;
  const TextView rest = line.substr(names_end);

  Text pinned;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    pinned += indentation;
    pinned += AddressText(groups[g].first);
    for (std::size_t n = 0; n < groups[g].second.size(); ++n) {
      pinned += separator;
      pinned += groups[g].second[n];
    }
    if (g == 0) pinned += rest;
    // A last line without a break gets one between its pieces, never after the last.
    pinned += g + 1 < groups.size() && line_break.empty() ? TextView(L"\r\n") : line_break;
  }
  return pinned;
}

}  // namespace

Text AddressText(const IpAddress& address) {
  const std::string text = FormatIpAddress(address);
  return Text(text.begin(), text.end());
}

Text PinAddresses(TextView list, const Pins& pins) {
  Text pinned;
  pinned.reserve(list.size());
  ForEachLine(list, [&](TextView line, TextView line_break) {
    const std::optional<AddressLine> parts = ParseAddressLine(line);
    if (!parts || pins.empty()) {
      pinned += line;
      pinned += line_break;
      return;
    }
    pinned += PinnedLine(line, line_break, *parts, pins);
  });
  return pinned;
}

}  // namespace hostwick
