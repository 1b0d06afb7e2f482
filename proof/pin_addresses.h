#pragma once

#include <optional>
#include <vector>

#include "hosts/hosts_lines.h"
#include "net/ip_address.h"
#include "platform/text.h"

namespace hostwick {

// What one address line writes for each of its names, in their order: the address to give it,
// or nullopt when the line loses the name.
using LinePins = std::vector<std::optional<IpAddress>>;

// The LinePins of a list's address lines, in their order (HostsLines::addresses; PlanPins makes
// them).
using Pins = std::vector<LinePins>;

// The text of `list` with each address line written as its pins say; an address line past the end
// of `pins`, and every line that is no address line, stays byte for byte with its line break. A
// line whose names all keep its address stays byte for byte too. A line whose names all get one
// other address changes only its address text, and the blanks after it where they are spaces alone,
// so that its names stay in their column while the new address leaves at least one space (a tab is
// kept as it is). A line that loses some of its names, or whose names end up on different
// addresses, is written as one line per address, in the order its names come: each with the line's
// indentation, the address, the blanks after it (set to the column as above), its names with the
// blanks that stood before each, and the first also with what followed the line's last name (a
// comment). A line that loses all its names is left out with its break. So every name stays only on
// the addresses its pins give it.
Text PinAddresses(const HostsLines& list, const Pins& pins);

}  // namespace hostwick
