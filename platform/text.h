#pragma once

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>

namespace hostwick {

// Unicode text as the window system holds it (UTF-16 on Windows).
using Text = std::wstring;
using TextView = std::wstring_view;

// Raw bytes, e.g. a response body or the hosts file's content, kept as they are.
using Bytes = std::string;
using BytesView = std::string_view;

// Whether `a` and `b` are the same when ASCII letters are taken without their case; any other
// character must match exactly. For names that are ASCII: switches, character sets.
inline bool EqualsIgnoringAsciiCase(TextView a, TextView b) {
  const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](wchar_t x, wchar_t y) { return lower(x) == lower(y); });
}

// Stands in a message for a character that the text it came from may not put there.
inline constexpr wchar_t kReplacementCharacter = L'\uFFFD';

// `text` with every control character (C0 including tab and line breaks, DEL, C1) replaced by
// `with`. For text from outside, such as what a server sends, before it goes into a message:
// there a line break could fake a line of its own, and an escape sequence could rewrite what
// the console shows.
inline Text ReplaceControlCharacters(TextView text, wchar_t with = kReplacementCharacter) {
  Text clean(text);
  for (wchar_t& c : clean) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) c = with;
  }
  return clean;
}

// `value` in decimal digits, with "-" before a negative one: what std::to_wstring gives for an
// integer. MinGW's to_wstring goes through its wide printf, which with the floating-point
// conversion it carries along took some 17 KB of the program.
template <typename Integer>
  requires(std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>)
Text DecimalText(Integer value) {
  using Unsigned = std::make_unsigned_t<Integer>;
  bool negative = false;
  Unsigned magnitude = static_cast<Unsigned>(value);
  if constexpr (std::is_signed_v<Integer>) {
    negative = value < 0;
    // Negated as unsigned, so that the smallest value has its magnitude too.
    if (negative) magnitude = static_cast<Unsigned>(Unsigned{0} - magnitude);
  }
  wchar_t digits[24];  // the 20 digits of 2^64 - 1 and a sign
  wchar_t* start = std::end(digits);
  do {
    *--start = static_cast<wchar_t>(L'0' + magnitude % 10);
    magnitude = static_cast<Unsigned>(magnitude / 10);
  } while (magnitude != 0);
  if (negative) *--start = L'-';
  return Text(start, std::end(digits));
}

}  // namespace hostwick
