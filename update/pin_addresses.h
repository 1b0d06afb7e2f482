#pragma once

#include <map>

#include "platform/ip_address.h"
#include "platform/text.h"

namespace hostwick {

// The address to write for each name that gets another one than its line has, by name (lower
// case).
using Pins = std::map<Text, IpAddress>;

// `list` with each address line's address replaced by its names' pins. Only the address text
// changes: the indentation before it and everything after it (whitespace, names, comment) and
// every line break stay as they were, and lines without a pinned name stay byte for byte. A line
// whose names end up with different addresses (some pinned elsewhere, or to different
// addresses) is split, only then, into one line per address, in the order its names come:
// each keeps the line's indentation and the whitespace after its address, its names joined by
// that whitespace, and the first also keeps what followed the line's last name (a comment).
// Splitting keeps every name on a proven address; keeping such a line whole would leave some
// name on an address that failed its check, or pin it to one never proven for it.
Text PinAddresses(TextView list, const Pins& pins);

// An address's text as the hosts file gets it.
Text AddressText(const IpAddress& address);

}  // namespace hostwick
