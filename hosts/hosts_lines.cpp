/*
 * Builds an index of lines over one owned copy of the text. Read splits the input and hands each
 * line to an Append, which records offsets and lengths; the accessors turn these back into views.
 * An address line also holds an index into a separate vector of parts.
 */
#include "hosts/hosts_lines.h"

#include <optional>
#include <utility>

namespace hostwick {

HostsLines HostsLines::Read(TextView text) {
  HostsLines lines;
  // Lines and breaks add up to exactly the input, so one reservation covers every append.
  lines.text_.reserve(text.size());
  ForEachLine(text, [&](TextView line, TextView line_break) {
    std::optional<AddressLine> parts = ReadAddressLine(line);
    if (parts) {
      lines.Append(line, line_break, std::move(*parts));
    } else {
      lines.Append(line, line_break);
    }
  });
  return lines;
}

void HostsLines::Append(TextView line, TextView line_break) {
  // The line begins at the text's size before it is added, so this must come before the append
  // below.
  lines_.push_back(Line{text_.size(), line.size(), line_break.size(), kNoAddress});
  text_.append(line).append(line_break);
}

void HostsLines::Append(TextView line, TextView line_break, AddressLine&& parts) {
  Append(line, line_break);
  lines_.back().address = addresses_.size();
  addresses_.push_back(std::move(parts));
}

// Views made from the places Append recorded, which lie within the text: no check needed.
TextView HostsLines::line(std::size_t i) const {
  return TextView(text_.data() + lines_[i].begin, lines_[i].size);
}

TextView HostsLines::line_break(std::size_t i) const {
  return TextView(text_.data() + lines_[i].begin + lines_[i].size, lines_[i].break_size);
}

// The pointer leads into addresses_, so appending another address line may invalidate it.
const AddressLine* HostsLines::address(std::size_t i) const {
  const std::size_t at = lines_[i].address;
  return at == kNoAddress ? nullptr : &addresses_[at];
}

}  // namespace hostwick
