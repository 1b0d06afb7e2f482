#pragma once

// The hosts file as text, in one place: its lines, the fields of a line, the block between the
// markers, and the one reader of an address line.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "hosts/constants.h"
#include "net/ip_address.h"
#include "platform/text.h"

namespace hostwick {

// What separates the fields of a line.
constexpr bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// `text` without the spaces and tabs at either end.
constexpr TextView TrimBlanks(TextView text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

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

// Calls `each(field)` for the fields of `line` between runs of spaces and tabs, in order, each a
// view into `line`, for as long as `each` returns true.
template <class Each>
void ForEachField(TextView line, Each&& each) {
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at == line.size()) return;
    std::size_t end = at;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    if (!each(line.substr(at, end - at))) return;
    at = end;
  }
}

namespace internal {

// An ASCII text copied into characters of type Char, at compile time.
template <class Char, std::size_t N>
struct AsciiCopy {
  Char text[N]{};
  constexpr explicit AsciiCopy(TextView ascii) {
    for (std::size_t i = 0; i < N; ++i) text[i] = static_cast<Char>(ascii[i]);
  }
};

template <class Char>
inline constexpr AsciiCopy<Char, BlockStartMarker.size()> kStartMarker{BlockStartMarker};
template <class Char>
inline constexpr AsciiCopy<Char, BlockEndMarker.size()> kEndMarker{BlockEndMarker};

}  // namespace internal

// The markers as text of type Char: the hosts file's bytes (char) or text (wchar_t). They are
// ASCII, so the same in every code page.
template <class Char>
constexpr std::basic_string_view<Char> StartMarkerOf() {
  return {internal::kStartMarker<Char>.text, BlockStartMarker.size()};
}
template <class Char>
constexpr std::basic_string_view<Char> EndMarkerOf() {
  return {internal::kEndMarker<Char>.text, BlockEndMarker.size()};
}

// Where the first block of a hosts text stands: the first start marker, and the first end
// marker after it (an end marker before the start does not count).
struct HostsBlockAt {
  static constexpr std::size_t npos = std::string_view::npos;
  std::size_t start = npos;   // the start marker's first character; npos: there is no block
  std::size_t inside = npos;  // right after the start marker, where the block's lines begin
  std::size_t end = npos;     // the end marker's first character; npos: the block has no end

  bool found() const { return start != npos; }
  bool ended() const { return end != npos; }
};

template <class Char>
HostsBlockAt FindHostsBlock(std::basic_string_view<Char> text) {
  HostsBlockAt at;
  at.start = text.find(StartMarkerOf<Char>());
  if (at.start == text.npos) return at;
  at.inside = at.start + BlockStartMarker.size();
  at.end = text.find(EndMarkerOf<Char>(), at.inside);
  return at;
}

// The text between the markers of the hosts file's `content`, each byte outside ASCII as '?'
// (an address line is ASCII); empty when there is no whole block.
Text CurrentBlockText(BytesView content);

// Where the parts of one address line of a hosts file stand: indentation, the address, then
// host names separated by spaces or tabs, then perhaps spaces, tabs and a comment from '#' on.
struct AddressLine {
  std::size_t address_begin = 0;  // the address's first character in the line
  std::size_t address_end = 0;    // one past its last
  IpAddress address;
  std::vector<Text> names;        // in order, ASCII letters in lower case
  std::vector<std::size_t> name_begins;  // where each of them stands in the line, as written

  bool operator==(const AddressLine&) const = default;
};

// How an address line is read.
enum class AddressLineReading {
  // As Windows reads its hosts file: everything from '#' on is a comment, wherever it stands.
  kAsWindows,
  // As a list may write it: a comment only after the names, its '#' with a blank before it,
  // and the address and the names printable ASCII. The list's grammar reads this way, so that
  // a line it keeps means the same to every reader.
  kStrict,
};

// The parts of `line` (without its line break), or nullopt when it is not an address line: blank,
// a comment, no names after the address, or a first field that is not exactly one address; and,
// read strictly, a '#' anywhere but at the start of a comment after the names, or a character
// outside printable ASCII before it.
std::optional<AddressLine> ReadAddressLine(TextView line,
                                           AddressLineReading reading = AddressLineReading::kAsWindows);

}  // namespace hostwick
