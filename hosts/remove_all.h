#pragma once

#include <string>
#include <string_view>

namespace hostwick {

// Returns `text` with every occurrence of `pattern` removed, found in one left-to-right scan:
// matches never overlap and text that a removal brings together is not searched again.
// `pattern` must not be empty.
template <class Char>
std::basic_string<Char> RemoveAll(std::basic_string_view<Char> text,
                                  std::basic_string_view<Char> pattern) {
  std::basic_string<Char> result;
  result.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t at = text.find(pattern); at != text.npos; at = text.find(pattern, from)) {
    result.append(text, from, at - from);
    from = at + pattern.size();
  }
  result.append(text, from);
  return result;
}

inline std::wstring RemoveAll(std::wstring_view text, std::wstring_view pattern) {
  return RemoveAll<wchar_t>(text, pattern);
}

inline std::string RemoveAll(std::string_view text, std::string_view pattern) {
  return RemoveAll<char>(text, pattern);
}

}  // namespace hostwick
