#pragma once

#include <algorithm>
#include <string>
#include <string_view>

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

}  // namespace hostwick
