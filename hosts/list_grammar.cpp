#include "hosts/list_grammar.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/constants.h"
#include "hosts/hosts_block.h"
#include "net/ip_address.h"
#include "platform/failure.h"

namespace hostwick {
namespace {

// How a name of the table admits host names.
enum class NameMatch {
  kItselfOrBelow,      // the name and every name under it
  kItself,             // the name alone
  kOneGitHubLabelBelow,  // one label beginning "github-" followed by the name
};

struct AllowedName {
  std::string_view name;
  NameMatch match;
};

// The one table of the names a list may point somewhere: GitHub's own domains, the CDN names
// its pages load from, its web editor, and its storage buckets. Every name that GitHub's
// published hosts lists carry falls under one of these.
constexpr AllowedName kGitHubNames[] = {
    {"github.com", NameMatch::kItselfOrBelow},
    {"github.io", NameMatch::kItselfOrBelow},
    {"github.dev", NameMatch::kItselfOrBelow},
    {"github.blog", NameMatch::kItselfOrBelow},
    {"github.community", NameMatch::kItselfOrBelow},
    {"githubstatus.com", NameMatch::kItselfOrBelow},
    {"githubusercontent.com", NameMatch::kItselfOrBelow},
    {"githubassets.com", NameMatch::kItselfOrBelow},
    {"githubapp.com", NameMatch::kItselfOrBelow},
    {"githubcopilot.com", NameMatch::kItselfOrBelow},
    {"ghcr.io", NameMatch::kItselfOrBelow},
    {"github.ai", NameMatch::kItselfOrBelow},
    {"github.global.ssl.fastly.net", NameMatch::kItself},
    {"github.map.fastly.net", NameMatch::kItself},
    {"vscode.dev", NameMatch::kItself},
    {"s3.amazonaws.com", NameMatch::kOneGitHubLabelBelow},
};

constexpr std::string_view kGitHubBucketPrefix = "github-";

bool IsBlankChar(wchar_t c) { return c == L' ' || c == L'\t'; }

// C0 controls but tab, DEL and the C1 controls.
bool IsControl(wchar_t c) {
  return (c < 0x20 && c != L'\t') || (c >= 0x7F && c <= 0x9F);
}

TextView TrimBlanks(TextView text) {
  while (!text.empty() && IsBlankChar(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankChar(text.back())) text.remove_suffix(1);
  return text;
}

// Whether `label` is a valid host name label: 1 to 63 letters, digits and hyphens, neither
// beginning nor ending with a hyphen. `label` is lower case already.
bool IsValidLabel(std::string_view label) {
  if (label.empty() || label.size() > 63) return false;
  if (label.front() == '-' || label.back() == '-') return false;
  for (char c : label) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

bool IsBelow(std::string_view name, std::string_view domain) {
  return name.size() > domain.size() + 1 && name.ends_with(domain) &&
         name[name.size() - domain.size() - 1] == '.';
}

// Kept out of line: inlined into the loop over the table, it was unrolled once per name, which
// cost the program 3 KB.
[[gnu::noinline]] bool Admits(const AllowedName& allowed, std::string_view name) {
  switch (allowed.match) {
    case NameMatch::kItselfOrBelow:
      return name == allowed.name || IsBelow(name, allowed.name);
    case NameMatch::kItself:
      return name == allowed.name;
    case NameMatch::kOneGitHubLabelBelow: {
      if (!IsBelow(name, allowed.name)) return false;
      const std::string_view label = name.substr(0, name.size() - allowed.name.size() - 1);
      return label.find('.') == label.npos && label.starts_with(kGitHubBucketPrefix);
    }
  }
  return false;
}

// The fields of `line` between runs of spaces and tabs.
template <class Each>
void ForEachField(TextView line, Each each) {
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && IsBlankChar(line[at])) ++at;
    if (at == line.size()) break;
    std::size_t end = at;
    while (end < line.size() && !IsBlankChar(line[end])) ++end;
    if (!each(line.substr(at, end - at))) return;
    at = end;
  }
}

// Whether `field` is exactly one address (ASCII), and with `public_only` a public unicast one.
bool ParsesAsAddress(TextView field, bool public_only) {
  // The longest text of an address: IPv6 with a dotted tail.
  constexpr std::size_t kMaxAddressText = 45;
  if (field.size() > kMaxAddressText) return false;
  char text[kMaxAddressText];
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] > 0x7F) return false;
    text[i] = static_cast<char>(field[i]);
  }
  const std::optional<IpAddress> address = ParseIpAddress({text, field.size()});
  return address && (!public_only || IsPublicUnicast(*address));
}

// Whether the field is the start of a trailing comment: Windows reads everything from '#' on
// as one.
bool IsCommentField(TextView field) { return field.front() == L'#'; }

bool IsAddressLine(TextView line) {
  int fields = 0;
  bool sound = true;
  ForEachField(line, [&](TextView field) {
    // A comment may follow the names; it is kept as it stands, in any script.
    if (fields >= 2 && IsCommentField(field)) return false;
    for (wchar_t c : field) {
      if (!(c >= 0x20 && c < 0x7F)) return sound = false;
    }
    if (fields++ == 0) {
      sound = ParsesAsAddress(field, /*public_only=*/true);
    } else {
      sound = IsGitHubName(field);
    }
    return sound;
  });
  return sound && fields >= 2;
}

// Whether the line's first field is an address of any kind, public or not: a line the hosts
// file would read as mapping a name, whatever it maps.
bool LooksLikeAddressLine(TextView line) {
  bool address = false;
  ForEachField(line, [&](TextView field) {
    address = ParsesAsAddress(field, /*public_only=*/false);
    return false;
  });
  return address;
}

// One line of a text: its content and the line break that ends it (CR LF, LF, or none at the
// end of the text).
struct Line {
  TextView content;
  TextView line_break;
};

// The line that begins at `at` in `text`; `at` must be inside it.
Line LineAt(TextView text, std::size_t at) {
  const std::size_t lf = text.find(L'\n', at);
  if (lf == text.npos) return {text.substr(at), {}};
  std::size_t content_end = lf;
  if (content_end > at && text[content_end - 1] == L'\r') --content_end;
  return {text.substr(at, content_end - at), text.substr(content_end, lf + 1 - content_end)};
}

bool IsMarkerLine(TextView content, TextView marker, bool first_of_list) {
  if (first_of_list && !content.empty() && content.front() == L'\uFEFF') content.remove_prefix(1);
  return TrimBlanks(content) == marker;
}

}  // namespace

std::size_t ListLineBytesAtMost(TextView line) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<std::uint32_t>(line[i]);
    // A character beyond the BMP is a surrogate pair in Windows' UTF-16 and one unit where
    // wchar_t has 32 bits, as in the native tests.
    const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < line.size() &&
                      line[i + 1] >= 0xDC00 && line[i + 1] <= 0xDFFF;
    if (pair) ++i;
    bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : (pair || c > 0xFFFF) ? 4 : 3;
  }
  return bytes;
}

ListLineKind ClassifyListLine(TextView line) {
  // Each character takes at least one byte, so a line of more characters needs no counting.
  if (line.size() > kMaxListLineBytes || ListLineBytesAtMost(line) > kMaxListLineBytes) {
    return ListLineKind::kLeftOut;
  }
  for (wchar_t c : line) {
    if (IsControl(c)) return ListLineKind::kLeftOut;
  }
  if (line.find(BlockStartMarker) != line.npos || line.find(BlockEndMarker) != line.npos) {
    return ListLineKind::kLeftOut;
  }
  const TextView trimmed = TrimBlanks(line);
  if (trimmed.empty()) return ListLineKind::kBlank;
  if (trimmed.front() == L'#') return ListLineKind::kComment;
  return IsAddressLine(line) ? ListLineKind::kAddress : ListLineKind::kLeftOut;
}

bool IsGitHubName(TextView name) {
  constexpr std::size_t kMaxName = 253;
  if (name.empty() || name.size() > kMaxName) return false;
  char buffer[kMaxName];
  for (std::size_t i = 0; i < name.size(); ++i) {
    wchar_t c = name[i];
    if (c >= L'A' && c <= L'Z') c = c - L'A' + L'a';
    if (c > 0x7F) return false;
    buffer[i] = static_cast<char>(c);
  }
  const std::string_view lower(buffer, name.size());
  // Every label valid; a trailing dot (an empty last label) is refused with the rest.
  std::size_t label_start = 0;
  for (std::size_t i = 0; i <= lower.size(); ++i) {
    if (i < lower.size() && lower[i] != '.') continue;
    if (!IsValidLabel(lower.substr(label_start, i - label_start))) return false;
    label_start = i + 1;
  }
  for (const AllowedName& allowed : kGitHubNames) {
    if (Admits(allowed, lower)) return true;
  }
  return false;
}

CleanedList ApplyListGrammar(TextView list) {
  CleanedList result;
  // Outside the markers only a line the hosts file would read as an address counts: blank
  // lines and the publisher's notes (a preamble of comments, say) are no loss.
  const auto count_outside = [&](TextView content) {
    if (LooksLikeAddressLine(content)) ++result.left_out;
  };

  // Up to and with the start marker line.
  std::size_t at = 0;
  bool started = false;
  while (at < list.size()) {
    const Line line = LineAt(list, at);
    const bool is_start = IsMarkerLine(line.content, BlockStartMarker, at == 0);
    at += line.content.size() + line.line_break.size();
    if (is_start) {
      result.list.append(BlockStartMarker).append(line.line_break);
      started = true;
      break;
    }
    count_outside(line.content);
  }
  if (!started) {
    throw Failure(kInvalidArgument, "The downloaded hosts list has no \"# GitHub Host Start\" "
                                    "line; the hosts file was not changed.");
  }

  // The lines between, up to and with the end marker line.
  bool ended = false;
  std::size_t address_lines = 0;
  std::size_t inside_left_out = 0;
  while (at < list.size()) {
    const Line line = LineAt(list, at);
    at += line.content.size() + line.line_break.size();
    if (IsMarkerLine(line.content, BlockEndMarker, false)) {
      result.list.append(BlockEndMarker).append(line.line_break);
      ended = true;
      break;
    }
    const ListLineKind kind = ClassifyListLine(line.content);
    if (kind == ListLineKind::kLeftOut) {
      ++inside_left_out;
      continue;
    }
    if (kind == ListLineKind::kAddress && ++address_lines > kMaxListAddressLines) {
      throw Failure(kInvalidArgument,
                    "The downloaded hosts list has more address lines than GitHub's names "
                    "need; the hosts file was not changed.");
    }
    result.list.append(line.content).append(line.line_break);
  }
  if (!ended) {
    throw Failure(kInvalidArgument, "The downloaded hosts list has no \"# GitHub Host End\" "
                                    "line after its start; the hosts file was not changed.");
  }
  if (address_lines == 0) {
    throw Failure(kInvalidArgument,
                  "The downloaded hosts list has no line between its \"# GitHub Host Start\" "
                  "and \"# GitHub Host End\" lines that gives one of GitHub's names a public "
                  "address; the hosts file was not changed.");
  }
  result.left_out += inside_left_out;

  // After the end marker line.
  while (at < list.size()) {
    const Line line = LineAt(list, at);
    at += line.content.size() + line.line_break.size();
    count_outside(line.content);
  }
  return result;
}

CleanedList CleanDownloadedList(TextView list) { return ApplyListGrammar(CleanHostsList(list)); }

void RequireUsableList(TextView list) { CleanDownloadedList(list); }

}  // namespace hostwick
