#include "hosts/hosts_lines.h"

#include <utility>

namespace hostwick {

HostsLines HostsLines::Read(TextView text) {
  HostsLines lines;
  lines.text_.reserve(text.size());
  ForEachLine(text, [&](TextView line, TextView line_break) {
    lines.Append(line, line_break, ReadAddressLine(line));
  });
  return lines;
}

void HostsLines::Append(TextView line, TextView line_break, std::optional<AddressLine> parts) {
  Line at{text_.size(), line.size(), line_break.size(), kNoAddress};
  text_.append(line).append(line_break);
  if (parts) {
    at.address = addresses_.size();
    addresses_.push_back(std::move(*parts));
  }
  lines_.push_back(at);
}

TextView HostsLines::line(std::size_t i) const {
  return TextView(text_).substr(lines_[i].begin, lines_[i].size);
}

TextView HostsLines::line_break(std::size_t i) const {
  return TextView(text_).substr(lines_[i].begin + lines_[i].size, lines_[i].break_size);
}

const AddressLine* HostsLines::address(std::size_t i) const {
  const std::size_t at = lines_[i].address;
  return at == kNoAddress ? nullptr : &addresses_[at];
}

}  // namespace hostwick
