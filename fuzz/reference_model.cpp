/*
 * Computes, with plain scans one character at a time, what cleaning a list, merging it into a
 * hosts text, removing the block and applying the line grammar should give. The merge and removal
 * templates find the markers through FindFrom, which rests on MatchesAt, and they exist for char
 * and wchar_t. The grammar works on wide text only: ApplyListGrammar walks the lines between the
 * markers and asks ClassifyLine about them, which in turn uses the address and name checks. No
 * state is kept between calls, and a refusal comes back as a flag in the result.
 */
#include "fuzz/reference_model.h"

#include <cstdint>
#include <cwchar>
#include <vector>

namespace hostwick::reference {
namespace {

// Widens by a plain cast, which is right only for ASCII: a byte above 0x7F can be negative as a
// char and would turn into some other wide character.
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
  // `at` is compared with the size first, because the unsigned subtraction would wrap for a
  // position past the end. An empty pattern never matches; if it did, RemoveAll would advance by 0
  // and loop forever.
  if (pattern.empty() || at > text.size() || text.size() - at < pattern.size()) return false;
  for (std::size_t k = 0; k < pattern.size(); ++k) {
    if (text[at + k] != pattern[k]) return false;
  }
  return true;
}

// A `from` at or past the end, npos included, finds nothing.
template <class Char>
std::size_t FindFrom(const std::basic_string<Char>& text, const std::basic_string<Char>& pattern,
                     std::size_t from) {
  for (std::size_t at = from; at < text.size(); ++at) {
    if (MatchesAt(text, pattern, at)) return at;
  }
  return std::basic_string<Char>::npos;
}

// One pass from left to right that does not look again at what it has kept: taking "ab" out of
// "aabb" leaves "ab".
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
  // The address goes first, so that a prompt followed by nothing else counts as having an empty
  // rest of line and loses its '#'.
  const std::basic_string<Char> text = RemoveAll(list, ProjectPageUrl<Char>());
  const std::basic_string<Char> prompt = StarPrompt<Char>();
  std::basic_string<Char> kept;
  std::size_t at = 0;
  while (at < text.size()) {
    if (!MatchesAt(text, prompt, at)) {
      kept.push_back(text[at]);
      ++at;
      continue;
    }
    at += prompt.size();
    // Its '#' stays when its line goes on with something other than blanks and CRs.
    for (std::size_t k = at; k < text.size() && text[k] != '\n'; ++k) {
      if (text[k] != ' ' && text[k] != '\t' && text[k] != '\r') {
        kept.push_back(prompt[0]);
        break;
      }
    }
  }
  return kept;
}

// A missing start marker means an append, and a start without an end means a failure with no text.
// Only the first block is replaced.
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
  // The order matters when one marker splits another: an end marker that forms once a start marker
  // is taken out is still removed by the second pass.
  outcome.block = RemoveAll(RemoveAll(list, StartMarker<Char>()), EndMarker<Char>());
  // Both markers are copied from the current text. For "A", the 19-character start marker, "old"
  // and the end marker, `block_begin` is 20 and `end` is 23, so [0, 20) and everything from 23 on
  // are kept.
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

// Finds the range [from, to) to cut, choosing the line breaks around the block so that its
// neighbours neither run together nor keep a needless blank line. Unlike Merge, it also fails when
// there is no start marker.
template <class Char>
Removal<Char> RemoveBlock(const std::basic_string<Char>& hosts) {
  Removal<Char> removal;
  const std::size_t npos = std::basic_string<Char>::npos;
  const std::size_t start = FindFrom(hosts, StartMarker<Char>(), 0);
  // Without the npos test, npos + 19 would wrap to 18 and the search could find an end marker that
  // has no start.
  const std::size_t end =
      start == npos ? npos : FindFrom(hosts, EndMarker<Char>(), start + StartMarker<Char>().size());
  if (end == npos) {
    removal.fails = true;
    return removal;
  }
  std::size_t to = end + EndMarker<Char>().size();
  const std::size_t own = LineBreakAt(hosts, to);
  // Takes the end marker's own break and at most one more right after it. When other text follows
  // the marker on its line, nothing is taken.
  if (own > 0) to += own + LineBreakAt(hosts, to + own);
  std::size_t from = start;
  const std::size_t before = LineBreakEndingAt(hosts, from);
  // The break before the block goes only if nothing follows the block, if that break begins the
  // file, or if another break precedes it. With "a\r\n\r\n" before the block, `from` moves from 5
  // to 3 and "a\r\n" stays. With just "a\r\n" it stays at 3, since cutting the break would join
  // "a" to the next line.
  if (before > 0 && (to == hosts.size() || from == before ||
                     LineBreakEndingAt(hosts, from - before) > 0)) {
    from -= before;
  }
  removal.from = from;
  removal.to = to;
  return removal;
}

// The template bodies are in this source file, so other sources can link only to the forms
// instantiated here. A new template that they call needs its line in this list.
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

namespace hostwick::reference {
namespace {

// CR is not a blank here, so trimming leaves it in place.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring WithoutBlanksAround(const std::wstring& text) {
  std::size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  std::size_t last = text.size();
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// Keeps empty parts, and gives one empty part for empty text. The readers below count on this to
// refuse "1..2.3" or a stray ':'.
std::vector<std::wstring> SplitOn(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> parts(1);
  for (wchar_t c : text) {
    if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  return parts;
}

bool IsDecimal(wchar_t c) { return c >= L'0' && c <= L'9'; }

bool IsHex(wchar_t c) {
  return IsDecimal(c) || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

// Expects a character that IsHex accepts; anything else would fall through to the last line and
// give a meaningless number.
unsigned HexOf(wchar_t c) {
  if (IsDecimal(c)) return static_cast<unsigned>(c - L'0');
  if (c >= L'a' && c <= L'f') return static_cast<unsigned>(c - L'a' + 10);
  return static_cast<unsigned>(c - L'A' + 10);
}

// Four decimal parts of 0 to 255, each "0" or without a leading zero.
bool ReadIpv4(const std::wstring& text, std::uint32_t& value) {
  const std::vector<std::wstring> parts = SplitOn(text, L'.');
  if (parts.size() != 4) return false;
  value = 0;
  for (const std::wstring& part : parts) {
    // At most three digits keeps `number` at 999 or less, so it cannot overflow before the range
    // test.
    if (part.empty() || part.size() > 3) return false;
    // A leading zero is refused because some readers take it as octal, where "010" means 8.
    if (part.size() > 1 && part[0] == L'0') return false;
    unsigned number = 0;
    for (wchar_t c : part) {
      if (!IsDecimal(c)) return false;
      number = number * 10 + static_cast<unsigned>(c - L'0');
    }
    if (number > 255) return false;
    value = value << 8 | number;
  }
  return true;
}

// Empty text is valid and adds no group, which lets "::" stand at either end of an address. Groups
// are appended, so the caller passes an empty vector.
bool ReadGroups(const std::wstring& text, std::vector<unsigned>& groups) {
  if (text.empty()) return true;
  for (const std::wstring& group : SplitOn(text, L':')) {
    if (group.empty() || group.size() > 4) return false;
    unsigned value = 0;
    for (wchar_t c : group) {
      if (!IsHex(c)) return false;
      value = value * 16 + HexOf(c);
    }
    groups.push_back(value);
  }
  return true;
}

// Eight groups, or fewer around one "::"; the last 32 bits may be written as dotted IPv4.
bool ReadIpv6(std::wstring text, std::vector<unsigned>& groups) {
  if (text.find(L'.') != std::wstring::npos) {
    const std::size_t colon = text.rfind(L':');
    if (colon == std::wstring::npos) return false;
    std::uint32_t v4 = 0;
    if (!ReadIpv4(text.substr(colon + 1), v4)) return false;
    wchar_t hex[20];
    std::swprintf(hex, 20, L"%x:%x", static_cast<unsigned>(v4 >> 16),
                  static_cast<unsigned>(v4 & 0xffff));
    text = text.substr(0, colon + 1) + hex;
  }
  const std::size_t gap = text.find(L"::");
  if (gap == std::wstring::npos) {
    return ReadGroups(text, groups) && groups.size() == 8;
  }
  // Searching from `gap + 1` and not `gap + 2` also catches three colons in a row, as in "1:::2".
  if (text.find(L"::", gap + 1) != std::wstring::npos) return false;
  std::vector<unsigned> left;
  std::vector<unsigned> right;
  if (!ReadGroups(text.substr(0, gap), left) || !ReadGroups(text.substr(gap + 2), right)) {
    return false;
  }
  // The gap must stand for at least one group, so no more than seven may be written out. This also
  // means the resize below only ever adds zeros: "2001:db8::1" has two groups, grows to seven and
  // then takes the last one.
  if (left.size() + right.size() > 7) return false;
  groups = left;
  groups.resize(8 - right.size(), 0);
  groups.insert(groups.end(), right.begin(), right.end());
  return true;
}

bool InV4(std::uint32_t value, std::uint32_t a, std::uint32_t b, std::uint32_t c, int bits) {
  const std::uint32_t base = a << 24 | b << 16 | c << 8;
  return (value >> (32 - bits)) == (base >> (32 - bits));
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The text before the first blank after the line's leading blanks.
std::wstring FirstField(const std::wstring& line) {
  const std::size_t begin = line.find_first_not_of(L" \t");
  if (begin == std::wstring::npos) return {};
  // With no blank after the field, the count stays larger than what is left, and substr stops at
  // the end of the line.
  return line.substr(begin, line.find_first_of(L" \t", begin) - begin);
}

// Whether `text` is an address in any range.
bool IsAddress(const std::wstring& text) {
  std::uint32_t v4 = 0;
  std::vector<unsigned> v6;
  return text.find(L':') == std::wstring::npos ? ReadIpv4(text, v4) : ReadIpv6(text, v6);
}

}  // namespace

// A colon selects the IPv6 reader. Text that is no address at all gives false, the same as an
// address in a reserved range.
bool IsPublicAddress(const std::wstring& text) {
  if (text.find(L':') == std::wstring::npos) {
    std::uint32_t v = 0;
    if (!ReadIpv4(text, v)) return false;
    return !(InV4(v, 0, 0, 0, 8) || InV4(v, 10, 0, 0, 8) || InV4(v, 100, 64, 0, 10) ||
             InV4(v, 127, 0, 0, 8) || InV4(v, 169, 254, 0, 16) || InV4(v, 172, 16, 0, 12) ||
             InV4(v, 192, 0, 0, 24) || InV4(v, 192, 0, 2, 24) || InV4(v, 192, 88, 99, 24) ||
             InV4(v, 192, 168, 0, 16) || InV4(v, 198, 18, 0, 15) ||
             InV4(v, 198, 51, 100, 24) || InV4(v, 203, 0, 113, 24) || InV4(v, 224, 0, 0, 4) ||
             InV4(v, 240, 0, 0, 4));
  }
  std::vector<unsigned> g;
  if (!ReadIpv6(text, g)) return false;
  // Global unicast is 2000::/3; inside it, IETF assignments (2001::/23), documentation
  // (2001:db8::/32, 3fff::/20) and 6to4 (2002::/16) are not one public host.
  if (g[0] < 0x2000 || g[0] > 0x3fff) return false;
  // Prefixes longer than 16 bits reach into the second group: /23 needs its top 7 bits to be zero,
  // hence below 0x200, and /20 its top 4, hence below 0x1000.
  if (g[0] == 0x2001 && g[1] < 0x200) return false;
  if (g[0] == 0x2001 && g[1] == 0xdb8) return false;
  if (g[0] == 0x2002) return false;
  if (g[0] == 0x3fff && g[1] < 0x1000) return false;
  return true;
}

bool IsGitHubName(const std::wstring& name) {
  if (name.empty() || name.size() > 253) return false;
  std::string lower;
  for (wchar_t c : name) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
    const bool allowed = (c >= L'a' && c <= L'z') || IsDecimal(c) || c == L'-' || c == L'.';
    if (!allowed) return false;
    // Only ASCII gets this far, so the narrowing cast loses nothing.
    lower.push_back(static_cast<char>(c));
  }
  // An empty label is refused, which rules out a leading, doubled or trailing dot.
  for (const std::wstring& label : SplitOn(std::wstring(lower.begin(), lower.end()), L'.')) {
    if (label.empty() || label.size() > 63 || label.front() == L'-' || label.back() == L'-') {
      return false;
    }
  }
  const char* const domains[] = {"github.com",          "github.io",        "github.dev",
                                 "github.blog",         "github.community", "githubstatus.com",
                                 "githubusercontent.com", "githubassets.com", "githubapp.com",
                                 "githubcopilot.com",   "ghcr.io",          "github.ai"};
  for (const char* domain : domains) {
    // The added dot keeps the match on a label border: "api.github.com" passes and "notgithub.com"
    // does not.
    if (lower == domain || EndsWith(lower, std::string(".") + domain)) return true;
  }
  // These names match only as a whole; their subdomains are not accepted.
  for (const char* exact : {"github.global.ssl.fastly.net", "github.map.fastly.net", "vscode.dev"}) {
    if (lower == exact) return true;
  }
  const std::string bucket_host = ".s3.amazonaws.com";
  if (lower.rfind("github-", 0) == 0 && EndsWith(lower, bucket_host)) {
    const std::string bucket = lower.substr(0, lower.size() - bucket_host.size());
    // The bucket must be a single label, so "github-a.s3.amazonaws.com" passes and
    // "github-a.b.s3.amazonaws.com" does not.
    return bucket.find('.') == std::string::npos;
  }
  return false;
}

// The line's length in UTF-8, the most bytes it can take in any ANSI code page.
std::size_t Utf8Length(const std::wstring& line) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<std::uint32_t>(line[i]);
    if (c < 0x80) {
      bytes += 1;
    } else if (c < 0x800) {
      bytes += 2;
    } else if (c > 0xFFFF) {
      bytes += 4;  // one unit where wchar_t has 32 bits
    } else if (c >= 0xD800 && c < 0xDC00 && i + 1 < line.size() && line[i + 1] >= 0xDC00 &&
               line[i + 1] < 0xE000) {
      bytes += 4;
      ++i;
    } else {
      bytes += 3;  // any other character of the BMP, and a surrogate without its other half
    }
  }
  return bytes;
}

// The length, control character and marker tests come before the comment test, so they bind
// comments and blank lines too.
LineKind ClassifyLine(const std::wstring& line) {
  if (Utf8Length(line) > 255) return LineKind::kLeftOut;
  for (wchar_t c : line) {
    if ((c < 0x20 && c != L'\t') || (c >= 0x7F && c <= 0x9F)) return LineKind::kLeftOut;
  }
  // A marker anywhere in a kept line, even in a comment, would be taken by FindFrom as a border of
  // the block.
  if (FindFrom(line, StartMarker<wchar_t>(), 0) != std::wstring::npos ||
      FindFrom(line, EndMarker<wchar_t>(), 0) != std::wstring::npos) {
    return LineKind::kLeftOut;
  }
  const std::wstring trimmed = WithoutBlanksAround(line);
  if (trimmed.empty()) return LineKind::kBlank;
  if (trimmed[0] == L'#') return LineKind::kComment;
  std::vector<std::wstring> fields;
  for (std::wstring field : SplitOn(std::wstring(trimmed), L' ')) {
    for (std::wstring part : SplitOn(field, L'\t')) {
      // Dropping empty parts makes a run of spaces and tabs count as one separator.
      if (!part.empty()) fields.push_back(part);
    }
  }
  // A field starting with '#' after the address and a name begins the comment, which may hold
  // anything the line may; what stands before it is printable ASCII.
  for (std::size_t i = 2; i < fields.size(); ++i) {
    if (fields[i][0] == L'#') {
      fields.resize(i);
      break;
    }
  }
  for (const std::wstring& field : fields) {
    for (wchar_t c : field) {
      if (c < 0x20 || c > 0x7E) return LineKind::kLeftOut;
    }
  }
  if (fields.size() < 2 || !IsPublicAddress(fields[0])) return LineKind::kLeftOut;
  // One name that is not accepted drops the whole line, not just that name.
  for (std::size_t i = 1; i < fields.size(); ++i) {
    if (!IsGitHubName(fields[i])) return LineKind::kLeftOut;
  }
  return LineKind::kAddress;
}

// Rebuilds the list from its first marked block, keeping the accepted lines with their own breaks
// and counting the address-like or unfit ones it drops.
GrammarOutcome ApplyListGrammar(const std::wstring& list) {
  struct Line {
    std::wstring content;
    std::wstring line_break;
  };
  std::vector<Line> lines;
  std::wstring content;
  for (wchar_t c : list) {
    if (c != L'\n') {
      content.push_back(c);
      continue;
    }
    std::wstring line_break = L"\n";
    // Only one CR belongs to the break: "a\r\r\n" gives the content "a\r" and the break CR LF.
    if (!content.empty() && content.back() == L'\r') {
      content.pop_back();
      line_break = L"\r\n";
    }
    lines.push_back({content, line_break});
    content.clear();
  }
  if (!content.empty()) lines.push_back({content, L""});

  // Blanks around a marker are allowed, and a byte order mark only on the first line; the marker
  // itself is written out bare.
  const auto is_marker_line = [](std::wstring text, const std::wstring& marker, bool first) {
    if (first && !text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
    return WithoutBlanksAround(text) == marker;
  };

  GrammarOutcome outcome;
  // Moves forward only, so a second start marker inside the block is left out as a line, and a
  // later block is never entered.
  enum { kBefore, kInside, kAfter } where = kBefore;
  std::size_t address_lines = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    if (where == kBefore && is_marker_line(line.content, StartMarker<wchar_t>(), i == 0)) {
      outcome.list += StartMarker<wchar_t>() + line.line_break;
      where = kInside;
    } else if (where == kInside && is_marker_line(line.content, EndMarker<wchar_t>(), false)) {
      outcome.list += EndMarker<wchar_t>() + line.line_break;
      where = kAfter;
    } else if (where == kInside) {
      LineKind kind = ClassifyLine(line.content);
      std::wstring kept = line.content;
      if (kind == LineKind::kLeftOut) {
        // A comment or blank line but for its CRs is kept without them.
        std::wstring bare;
        for (wchar_t c : line.content) {
          if (c != L'\r') bare.push_back(c);
        }
        // An address line is not rescued this way, since dropping a CR could join two pieces into
        // a different name or address.
        const LineKind bare_kind = ClassifyLine(bare);
        if (bare_kind == LineKind::kComment || bare_kind == LineKind::kBlank) {
          kind = bare_kind;
          kept = bare;
        }
      }
      if (kind == LineKind::kLeftOut) {
        ++outcome.left_out;
      } else {
        outcome.list += kept + line.line_break;
        if (kind == LineKind::kAddress) ++address_lines;
      }
    } else if (IsAddress(FirstField(line.content))) {
      // Outside the block, only lines that begin with an address are counted; other text there is
      // dropped without a count.
      ++outcome.left_out;
    }
  }
  // Covers a missing start, a missing end, and a block with no address line or more than 256;
  // exactly 256 still pass. The outcome is reset first, so a refusal carries no partial list or
  // count.
  if (where != kAfter || address_lines == 0 || address_lines > 256) {
    outcome = GrammarOutcome{};
    outcome.refused = true;
  }
  return outcome;
}

}  // namespace hostwick::reference
