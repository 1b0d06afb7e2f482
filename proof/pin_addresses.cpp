#include "proof/pin_addresses.h"

#include <algorithm>
#include <string>
#include <utility>


namespace hostwick {
namespace {

// The blanks to write between `address` and the names, for a line whose own address began at
// `address_begin` and whose names began at `names_begin` after `separator`: spaces to the same
// column when the separator is spaces alone, at least one; the separator as it is otherwise
// (a tab's column depends on the reader's tab stops).
Text SeparatorAfter(TextView address, std::size_t address_begin, std::size_t names_begin,
                    TextView separator) {
  if (separator.find(L'\t') != TextView::npos) return Text(separator);
  const std::size_t column = names_begin - address_begin;
  return Text(column > address.size() ? column - address.size() : 1, L' ');
}

// `line`, whose parts are `parts`, written as `pins` (one per name) say, each line ended by
// `line_break`.
Text PinnedLine(TextView line, TextView line_break, const AddressLine& parts,
                const LinePins& pins) {
  // The names kept, grouped by address in the order of the names.
  std::vector<std::pair<IpAddress, std::vector<std::size_t>>> groups;
  bool all_kept = true;
  for (std::size_t i = 0; i < parts.names.size(); ++i) {
    const std::optional<IpAddress>& pin = i < pins.size() ? pins[i] : parts.address;
    if (!pin) {
      all_kept = false;
      continue;
    }
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const auto& g) { return g.first == *pin; });
    if (group == groups.end()) {
      groups.emplace_back(*pin, std::vector<std::size_t>{});
      group = std::prev(groups.end());
    }
    group->second.push_back(i);
  }
  if (groups.empty()) return {};

  const std::size_t names_begin = parts.name_begins.front();
  const TextView separator = line.substr(parts.address_end, names_begin - parts.address_end);

  if (all_kept && groups.size() == 1) {
    if (groups.front().first == parts.address) return Text(line) + Text(line_break);
    const Text address = AddressText(groups.front().first);
    Text pinned(line.substr(0, parts.address_begin));
    pinned += address;
    pinned += SeparatorAfter(address, parts.address_begin, names_begin, separator);
    pinned += line.substr(names_begin);
    return pinned + Text(line_break);
  }

  // What follows the last name: the blanks and the comment after it.
  const std::size_t last = parts.names.size() - 1;
  const TextView rest = line.substr(parts.name_begins[last] + parts.names[last].size());
  const TextView indentation = line.substr(0, parts.address_begin);
  Text pinned;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const Text address = AddressText(groups[g].first);
    pinned += indentation;
    pinned += address;
    pinned += SeparatorAfter(address, parts.address_begin, names_begin, separator);
    for (std::size_t n = 0; n < groups[g].second.size(); ++n) {
      const std::size_t name = groups[g].second[n];
      if (n > 0) {
        // The blanks that stood before the name in the line.
        const std::size_t blanks_begin = parts.name_begins[name - 1] + parts.names[name - 1].size();
        pinned += line.substr(blanks_begin, parts.name_begins[name] - blanks_begin);
      }
      pinned += line.substr(parts.name_begins[name], parts.names[name].size());
    }
    if (g == 0) pinned += rest;
    // A last line without a break gets one between its pieces, never after the last.
    pinned += g + 1 < groups.size() && line_break.empty() ? TextView(L"\r\n") : line_break;
  }
  return pinned;
}

}  // namespace

Text PinAddresses(const HostsLines& list, const Pins& pins) {
  Text pinned;
  pinned.reserve(list.text().size());
  std::size_t address_lines = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const AddressLine* parts = address_lines < pins.size() ? list.address(i) : nullptr;
    if (!parts) {
      pinned += list.line(i);
      pinned += list.line_break(i);
      continue;
    }
    pinned += PinnedLine(list.line(i), list.line_break(i), *parts, pins[address_lines++]);
  }
  return pinned;
}

}  // namespace hostwick
