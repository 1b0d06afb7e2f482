#include "fuzz/reference_model.h"

namespace hostwick::reference {
namespace {

template <class Char>
std::basic_string<Char> FromAscii(const char* ascii) {
  std::basic_string<Char> text;
  for (const char* c = ascii; *c != '\0'; ++c) text.push_back(static_cast<Char>(*c));
  return text;
}

}  // namespace

template <class Char>
std::basic_string<Char> StartMarker() {
  return FromAscii<Char>("# GitHub Host Start");
}

template <class Char>
std::basic_string<Char> EndMarker() {
  return FromAscii<Char>("# GitHub Host End");
}

template <class Char>
std::basic_string<Char> StarPrompt() {
  return FromAscii<Char>("# Please Star:");
}

template <class Char>
std::basic_string<Char> ProjectPageUrl() {
  return FromAscii<Char>("https://github.com/vantorel/github-hosts");
}

template <class Char>
bool MatchesAt(const std::basic_string<Char>& text, const std::basic_string<Char>& pattern,
               std::size_t at) {
  if (pattern.empty() || at > text.size() || text.size() - at < pattern.size()) return false;
  for (std::size_t k = 0; k < pattern.size(); ++k) {
    if (text[at + k] != pattern[k]) return false;
  }
  return true;
}

template <class Char>
std::size_t FindFrom(const std::basic_string<Char>& text, const std::basic_string<Char>& pattern,
                     std::size_t from) {
  for (std::size_t at = from; at < text.size(); ++at) {
    if (MatchesAt(text, pattern, at)) return at;
  }
  return std::basic_string<Char>::npos;
}

template <class Char>
std::basic_string<Char> RemoveAll(const std::basic_string<Char>& text,
                                  const std::basic_string<Char>& pattern) {
  std::basic_string<Char> kept;
  std::size_t at = 0;
  while (at < text.size()) {
    if (MatchesAt(text, pattern, at)) {
      at += pattern.size();
    } else {
      kept.push_back(text[at]);
      ++at;
    }
  }
  return kept;
}

template <class Char>
std::basic_string<Char> CleanHostsList(const std::basic_string<Char>& list) {
  return RemoveAll(RemoveAll(list, ProjectPageUrl<Char>()), StarPrompt<Char>());
}

template <class Char>
Outcome<Char> Merge(const std::basic_string<Char>& current, const std::basic_string<Char>& list) {
  Outcome<Char> outcome;
  const std::size_t npos = std::basic_string<Char>::npos;
  const std::size_t start = FindFrom(current, StartMarker<Char>(), 0);
  if (start == npos) {
    outcome.text.push_back(static_cast<Char>('\r'));
    outcome.text.push_back(static_cast<Char>('\n'));
    for (const Char c : list) outcome.text.push_back(c);
    outcome.block = list;
    return outcome;
  }
  const std::size_t block_begin = start + StartMarker<Char>().size();
  const std::size_t end = FindFrom(current, EndMarker<Char>(), block_begin);
  if (end == npos) {
    outcome.fails = true;
    return outcome;
  }
  outcome.rewrite = true;
  outcome.block = RemoveAll(RemoveAll(list, StartMarker<Char>()), EndMarker<Char>());
  for (std::size_t i = 0; i < block_begin; ++i) outcome.text.push_back(current[i]);
  for (const Char c : outcome.block) outcome.text.push_back(c);
  for (std::size_t i = end; i < current.size(); ++i) outcome.text.push_back(current[i]);
  return outcome;
}

namespace {

// The length of the CR LF or LF that starts at `at`; 0 when none does.
template <class Char>
std::size_t LineBreakAt(const std::basic_string<Char>& text, std::size_t at) {
  if (at + 1 < text.size() && text[at] == '\r' && text[at + 1] == '\n') return 2;
  if (at < text.size() && text[at] == '\n') return 1;
  return 0;
}

// The length of the CR LF or LF that ends right before `at`; 0 when none does.
template <class Char>
std::size_t LineBreakEndingAt(const std::basic_string<Char>& text, std::size_t at) {
  if (at == 0 || text[at - 1] != '\n') return 0;
  return (at >= 2 && text[at - 2] == '\r') ? 2 : 1;
}

}  // namespace

template <class Char>
Removal<Char> RemoveBlock(const std::basic_string<Char>& hosts) {
  Removal<Char> removal;
  const std::size_t npos = std::basic_string<Char>::npos;
  const std::size_t start = FindFrom(hosts, StartMarker<Char>(), 0);
  const std::size_t end =
      start == npos ? npos : FindFrom(hosts, EndMarker<Char>(), start + StartMarker<Char>().size());
  if (end == npos) {
    removal.fails = true;
    return removal;
  }
  std::size_t to = end + EndMarker<Char>().size();
  const std::size_t own = LineBreakAt(hosts, to);
  if (own > 0) to += own + LineBreakAt(hosts, to + own);
  std::size_t from = start;
  const std::size_t before = LineBreakEndingAt(hosts, from);
  if (before > 0 && (to == hosts.size() || from == before ||
                     LineBreakEndingAt(hosts, from - before) > 0)) {
    from -= before;
  }
  removal.from = from;
  removal.to = to;
  return removal;
}

#define HOSTWICK_INSTANTIATE(Char)                                                            \
  template std::basic_string<Char> StartMarker<Char>();                                       \
  template std::basic_string<Char> EndMarker<Char>();                                         \
  template std::basic_string<Char> StarPrompt<Char>();                                        \
  template std::basic_string<Char> ProjectPageUrl<Char>();                                    \
  template bool MatchesAt(const std::basic_string<Char>&, const std::basic_string<Char>&,     \
                          std::size_t);                                                       \
  template std::size_t FindFrom(const std::basic_string<Char>&,                               \
                                const std::basic_string<Char>&, std::size_t);                 \
  template std::basic_string<Char> RemoveAll(const std::basic_string<Char>&,                  \
                                             const std::basic_string<Char>&);                 \
  template std::basic_string<Char> CleanHostsList(const std::basic_string<Char>&);            \
  template Outcome<Char> Merge(const std::basic_string<Char>&, const std::basic_string<Char>&); \
  template Removal<Char> RemoveBlock(const std::basic_string<Char>&);

HOSTWICK_INSTANTIATE(char)
HOSTWICK_INSTANTIATE(wchar_t)

#undef HOSTWICK_INSTANTIATE

}  // namespace hostwick::reference
