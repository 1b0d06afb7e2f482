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

// `c` with an ASCII capital letter made small; every other character, of any script, as it
// is. Host names, DNS names and switches are compared this way: only ASCII has a case there.
template <class Char>
  requires std::is_integral_v<Char>
constexpr Char LowerAsciiLetter(Char c) {
  return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

// `text` with every ASCII capital letter made small (LowerAsciiLetter).
inline Text LowerAscii(TextView text) {
  Text lower(text);
  for (wchar_t& c : lower) c = LowerAsciiLetter(c);
  return lower;
}

// Whether `a` and `b` are the same when ASCII letters are taken without their case; any other
// character must match exactly. For names that are ASCII: switches, character sets.
template <class Char>
bool EqualsIgnoringAsciiCase(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](Char x, Char y) {
    return LowerAsciiLetter(x) == LowerAsciiLetter(y);
  });
}
inline bool EqualsIgnoringAsciiCase(TextView a, TextView b) {
  return EqualsIgnoringAsciiCase<wchar_t>(a, b);
}
inline bool EqualsIgnoringAsciiCase(BytesView a, BytesView b) {
  return EqualsIgnoringAsciiCase<char>(a, b);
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
