/*
 * Parses one hosts line in a single left-to-right pass: one index, stopped at the first '#', moves
 * over the indentation, the address and the names in turn. A line without a valid address and at
 * least one name gives nullopt.
 */
#include "hosts/address_line.h"

#include <string>

namespace hostwick {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

std::optional<AddressLine> ParseAddressLine(TextView line) {
  // Windows takes everything from '#' on as a comment, wherever it stands.
  const std::size_t comment = std::min(line.find(L'#'), line.size());
  std::size_t at = 0;
  while (at < comment && IsBlank(line[at])) ++at;
  AddressLine parts;
  parts.address_begin = at;
  while (at < comment && !IsBlank(line[at])) ++at;
  parts.address_end = at;
  if (parts.address_end == parts.address_begin) return std::nullopt;

  std::string narrow;
  for (std::size_t i = parts.address_begin; i < parts.address_end; ++i) {
    // Must come before the cast, which would cut a wide character down to its low byte: U+0131
    // would become 0x31 and pass for the digit '1'.
    if (line[i] > 0x7E) return std::nullopt;
    narrow.push_back(static_cast<char>(line[i]));
  }
  const std::optional<IpAddress> address = ParseIpAddress(narrow);
  if (!address) return std::nullopt;
  parts.address = *address;

  while (at < comment) {
    while (at < comment && IsBlank(line[at])) ++at;
    const std::size_t begin = at;
    while (at < comment && !IsBlank(line[at])) ++at;
    // Blanks before the comment or the line's end lead here with an empty field, which must not be
    // stored as a name.
    if (at == begin) break;
    Text name(line.substr(begin, at - begin));
    for (wchar_t& c : name) {
      if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    parts.names.push_back(std::move(name));
    parts.name_begins.push_back(begin);
  }
  if (parts.names.empty()) return std::nullopt;
  return parts;
}

}  // namespace hostwick
