#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "net/ip_address.h"
#include "platform/text.h"

namespace hostwick {

// Where the parts of one address line of a hosts file stand: indentation, the address, then
// host names separated by spaces or tabs, then perhaps spaces, tabs and a comment from '#' on.
struct AddressLine {
  std::size_t address_begin = 0;  // the address's first character in the line
  std::size_t address_end = 0;    // one past its last
  IpAddress address;
  std::vector<Text> names;        // in order, ASCII letters in lower case
  std::vector<std::size_t> name_begins;  // where each of them stands in the line, as written
};

// The parts of `line` (without its line break), or nullopt when it is not an address line: blank,
// a comment, no names after the address, or a first field that is not exactly one address.
std::optional<AddressLine> ParseAddressLine(TextView line);

// Calls `each(line, line_break)` for every line of `text`, in order: the line without its break,
// and the break itself ("\r\n", "\n" or "" for a last line without one); joined again they give
// `text` back.
template <class Each>
void ForEachLine(TextView text, Each&& each) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t newline = text.find(L'\n', begin);
    if (newline == TextView::npos) {
      each(text.substr(begin), TextView());
      return;
    }
    const std::size_t end = newline > begin && text[newline - 1] == L'\r' ? newline - 1 : newline;
    each(text.substr(begin, end - begin), text.substr(end, newline + 1 - end));
    begin = newline + 1;
  }
}

}  // namespace hostwick
