#include "hosts/list_grammar.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "hosts/constants.h"
#include "hosts/hosts_block.h"
#include "hosts/hosts_text.h"
#include "hosts/remove_all.h"
#include "net/dns_message.h"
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

// C0 controls but tab, DEL and the C1 controls.
bool IsControl(wchar_t c) {
  return (c < 0x20 && c != L'\t') || (c >= 0x7F && c <= 0x9F);
}

// Whether `label` is a valid host name label: 1 to 63 letters, digits and hyphens, neither
// beginning nor ending with a hyphen. `label` is lower case already.
bool IsValidLabel(std::string_view label) {
  if (label.empty() || label.size() > kMaxHostLabel) return false;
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

// The parts of `line` when it is an address line that the hosts file may take from a list: read
// strictly, a public unicast address and only GitHub's names. A line read strictly has the
// parts Windows reads in it too, so they are the ones the proof reads.
std::optional<AddressLine> ListAddressLine(TextView line) {
  std::optional<AddressLine> parts = ReadAddressLine(line, AddressLineReading::kStrict);
  if (!parts || !IsPublicUnicast(parts->address) ||
      !std::all_of(parts->names.begin(), parts->names.end(),
                   [](const Text& name) { return IsGitHubName(name); })) {
    return std::nullopt;
  }
  return parts;
}

// Whether the line's first field is an address of any kind, public or not: a line the hosts
// file would read as mapping a name, whatever it maps.
bool LooksLikeAddressLine(TextView line) {
  bool address = false;
  ForEachField(line, [&](TextView field) {
    address = ParseIpAddress(field).has_value();
    return false;
  });
  return address;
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

namespace {

// ClassifyListLine, with the parts of an address line in `*parts` when `parts` is given.
ListLineKind Classify(TextView line, AddressLine* parts) {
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
  std::optional<AddressLine> read = ListAddressLine(line);
  if (!read) return ListLineKind::kLeftOut;
  if (parts) *parts = std::move(*read);
  return ListLineKind::kAddress;
}

}  // namespace

ListLineKind ClassifyListLine(TextView line) { return Classify(line, nullptr); }

bool IsGitHubName(TextView name) {
  if (name.empty() || name.size() > kMaxHostName) return false;
  char buffer[kMaxHostName];
  for (std::size_t i = 0; i < name.size(); ++i) {
    const wchar_t c = LowerAsciiLetter(name[i]);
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
  // Before the start marker line, between the markers, after the end marker line.
  enum class Where { kBefore, kInside, kAfter } where = Where::kBefore;
  bool first_line = true;
  std::size_t address_lines = 0;
  std::unordered_set<Text> names;
  ForEachLine(list, [&](TextView line, TextView line_break) {
    const bool first_of_list = std::exchange(first_line, false);
    if (where != Where::kInside) {
      if (where == Where::kBefore && IsMarkerLine(line, BlockStartMarker, first_of_list)) {
        result.list.Append(BlockStartMarker, line_break);
        where = Where::kInside;
      } else if (LooksLikeAddressLine(line)) {
        // Outside the markers only a line the hosts file would read as an address counts:
        // blank lines and the publisher's notes (a preamble of comments, say) are no loss.
        ++result.left_out;
      }
      return;
    }
    if (IsMarkerLine(line, BlockEndMarker, false)) {
      result.list.Append(BlockEndMarker, line_break);
      where = Where::kAfter;
      return;
    }
    AddressLine parts;
    const ListLineKind kind = Classify(line, &parts);
    if (kind == ListLineKind::kLeftOut) {
      // A comment or blank line with stray CRs (a CR LF converted once more ends "\r\r\n")
      // is written without them: a user would not call it dropped, and no CR reaches the file.
      const Text bare = RemoveAll(line, L"\r");
      const ListLineKind bare_kind =
          bare.size() == line.size() ? kind : ClassifyListLine(bare);
      if (bare_kind == ListLineKind::kComment || bare_kind == ListLineKind::kBlank) {
        result.list.Append(bare, line_break);
      } else {
        ++result.left_out;
      }
      return;
    }
    if (kind != ListLineKind::kAddress) {
      // A blank line or a comment is no address line to any reader.
      result.list.Append(line, line_break);
      return;
    }
    ++address_lines;
    names.insert(parts.names.begin(), parts.names.end());
    if (names.size() > kMaxListNames) {
      throw Failure(kListTooManyNames,
                    "The downloaded hosts list names more hosts than the proof can carry; the "
                    "hosts file was not changed.");
    }
    result.list.Append(line, line_break, std::move(parts));
  });
  if (where == Where::kBefore) {
    throw Failure(kInvalidArgument, "The downloaded hosts list has no \"# GitHub Host Start\" "
                                    "line; the hosts file was not changed.");
  }
  if (where == Where::kInside) {
    throw Failure(kInvalidArgument, "The downloaded hosts list has no \"# GitHub Host End\" "
                                    "line after its start; the hosts file was not changed.");
  }
  if (address_lines == 0) {
    throw Failure(kInvalidArgument,
                  "The downloaded hosts list has no line between its \"# GitHub Host Start\" "
                  "and \"# GitHub Host End\" lines that gives one of GitHub's names a public "
                  "address; the hosts file was not changed.");
  }
  return result;
}

CleanedList CleanDownloadedList(TextView list) { return ApplyListGrammar(CleanHostsList(list)); }

void RequireUsableList(TextView list) { CleanDownloadedList(list); }

}  // namespace hostwick
