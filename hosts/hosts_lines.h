#pragma once

// A hosts text split into its lines once, each address line read once: what the list's grammar
// makes and the proof reads through its accessors, so that no one splits or reads it again.

#include <cstddef>
#include <span>
#include <vector>

#include "hosts/hosts_text.h"
#include "platform/text.h"

namespace hostwick {

// The lines of a hosts text in their order, each with its break and, for an address line, its
// parts.
class HostsLines {
 public:
  HostsLines() = default;

  // `text` split as ForEachLine splits it, each line read as Windows reads it (ReadAddressLine).
  static HostsLines Read(TextView text);

  // Adds `line` and its `line_break` at the end: a line that is no address line, or one whose
  // parts, read already by whoever appends, are what ReadAddressLine(line) gives.
  void Append(TextView line, TextView line_break);
  void Append(TextView line, TextView line_break, AddressLine&& parts);

  // Every line with its break, as they were appended: the text to write.
  const Text& text() const { return text_; }
  bool empty() const { return lines_.empty(); }
  // How many lines there are.
  std::size_t size() const { return lines_.size(); }
  // Line `i` without its break, and its break ("\r\n", "\n" or "").
  TextView line(std::size_t i) const;
  TextView line_break(std::size_t i) const;
  // The parts of line `i`; null when it is no address line.
  const AddressLine* address(std::size_t i) const;
  // The parts of the address lines, in their order.
  std::span<const AddressLine> addresses() const { return addresses_; }

  bool operator==(const HostsLines&) const = default;

 private:
  struct Line {
    std::size_t begin = 0;  // in text_
    std::size_t size = 0;
    std::size_t break_size = 0;
    std::size_t address = kNoAddress;  // in addresses_

    bool operator==(const Line&) const = default;
  };
  static constexpr std::size_t kNoAddress = static_cast<std::size_t>(-1);

  Text text_;
  std::vector<Line> lines_;
  std::vector<AddressLine> addresses_;
};

}  // namespace hostwick
