// Holds RemoveAll, the update's cleaning (CleanHostsList), the list grammar, the block text a
// rewrite writes, both forms of MergeHostsBlock (on text and on bytes, copying and as a plan of
// runs) and the removal of the
// block to the reference model and to the invariants of the merge and the removal.
//
// The input is read as tokens rather than characters, so that markers, near-misses of them,
// the removed texts and line breaks turn up far more often than random bytes would give. It is
// read a second time with tokens of hostile lists (addresses of every kind, names GitHub's and
// not, control characters), for the grammar.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "fuzz/merged_text.h"
#include "fuzz/reference_model.h"
#include "hosts/hosts_block.h"
#include "hosts/hosts_block_plan.h"
#include "hosts/hosts_lines.h"
#include "hosts/list_grammar.h"
#include "hosts/remove_all.h"
#include "hosts/remove_block.h"
#include "platform/failure.h"

namespace hostwick {
namespace {

namespace ref = reference;

// Texts an input byte can stand for; the separator moves on to the next field.
constexpr const char* kTokens[] = {
    "# GitHub Host Start", "# GitHub Host End", "# Please Star:",
    "https://github.com/vantorel/github-hosts",
    "\r", "\n", "\r\n", "#", " ", "a", "b", "ab", "1.2.3.4 github.com",
    // Near-misses: a prefix, a marker in other letter case, a truncated address.
    "# GitHub Host", "# GitHub Host Star", "# github host start", "# GitHub Host En",
    "https://github.com/vantorel/github-host", "# Please", " Star:",
    nullptr,  // separator
};
constexpr std::size_t kTokenCount = sizeof(kTokens) / sizeof(kTokens[0]);

// The same fields as bytes and as text; bytes from 0xC0 up stand for themselves in the byte
// form and for a CJK character in the text form.
struct Fields {
  std::string narrow[3];  // current, list, pattern
  std::wstring wide[3];
};

Fields Decode(const std::uint8_t* data, std::size_t size) {
  Fields fields;
  std::size_t at = 0;
  std::size_t field = 0;
  for (; at < size; ++at) {
    const std::uint8_t byte = data[at];
    if (byte >= 0xC0) {
      fields.narrow[field].push_back(static_cast<char>(byte));
      fields.wide[field].push_back(static_cast<wchar_t>(0x4E00 + (byte - 0xC0)));
      continue;
    }
    const char* token = kTokens[byte % kTokenCount];
    if (token == nullptr) {
      if (field < 2) ++field;
      continue;
    }
    for (const char* c = token; *c != '\0'; ++c) {
      fields.narrow[field].push_back(*c);
      fields.wide[field].push_back(static_cast<wchar_t>(*c));
    }
  }
  return fields;
}

// Checks RemoveAll against the model, and that its result is the input with exactly the matches
// met by a left-to-right scan taken out: a match at a scanned position that survived, or any
// other character lost, shows up as a mismatch of the walk below.
template <class Char>
void CheckRemoveAll(const std::basic_string<Char>& text, const std::basic_string<Char>& pattern) {
  if (pattern.empty()) return;
  const std::basic_string<Char> result =
      RemoveAll<Char>(std::basic_string_view<Char>(text), std::basic_string_view<Char>(pattern));
  FUZZ_CHECK(result == ref::RemoveAll(text, pattern));

  std::size_t in = 0;
  std::size_t out = 0;
  while (in < text.size()) {
    if (ref::MatchesAt(text, pattern, in)) {
      in += pattern.size();
    } else {
      FUZZ_CHECK(out < result.size() && result[out] == text[in]);
      ++in;
      ++out;
    }
  }
  FUZZ_CHECK(out == result.size());
}

template <class Char>
bool Equal(const BasicMergeOutcome<Char>& outcome, const ref::Outcome<Char>& expected) {
  return outcome.mode == (expected.rewrite ? WriteMode::kRewrite : WriteMode::kAppend) &&
         outcome.text == expected.text && outcome.block == expected.block;
}

// The invariants of a merge that did not fail, in terms of `current` and `list` alone.
template <class Char>
void CheckMergeInvariants(const std::basic_string<Char>& current,
                          const std::basic_string<Char>& list,
                          const BasicMergeOutcome<Char>& outcome) {
  using String = std::basic_string<Char>;
  const std::size_t start = ref::FindFrom(current, ref::StartMarker<Char>(), 0);
  if (start == String::npos) {
    FUZZ_CHECK(outcome.mode == WriteMode::kAppend);
    FUZZ_CHECK(outcome.text.size() == list.size() + 2);
    FUZZ_CHECK(outcome.text[0] == '\r' && outcome.text[1] == '\n');
    FUZZ_CHECK(outcome.text.compare(2, String::npos, list) == 0);
    FUZZ_CHECK(outcome.block == list);
    return;
  }
  FUZZ_CHECK(outcome.mode == WriteMode::kRewrite);
  const std::size_t block_begin = start + ref::StartMarker<Char>().size();
  const std::size_t end = ref::FindFrom(current, ref::EndMarker<Char>(), block_begin);
  FUZZ_CHECK(end != String::npos);
  const std::size_t tail = current.size() - end;
  // Everything up to and including the start marker, and from the end marker on, is kept.
  FUZZ_CHECK(outcome.text.size() >= block_begin + tail);
  FUZZ_CHECK(outcome.text.compare(0, block_begin, current, 0, block_begin) == 0);
  FUZZ_CHECK(outcome.text.compare(outcome.text.size() - tail, tail, current, end, tail) == 0);
  // Between them stands the block, which holds no marker.
  FUZZ_CHECK(outcome.text.compare(block_begin, outcome.block.size(), outcome.block) == 0);
  FUZZ_CHECK(ref::FindFrom(outcome.block, ref::StartMarker<Char>(), 0) == String::npos);
  FUZZ_CHECK(ref::FindFrom(outcome.block, ref::EndMarker<Char>(), 0) == String::npos);
}

// Runs one form of the merge or the removal; returns false when it threw the failure for a
// missing marker: a block without its end, or, where `no_block_fails`, no block at all (only a
// removal refuses that).
template <class Merge>
bool Run(Merge merge, bool no_block_fails = false) {
  try {
    merge();
    return true;
  } catch (const Failure& failure) {
    FUZZ_CHECK(failure.number() == kBlockWithoutEnd ||
               (no_block_fails && failure.number() == kNoBlock));
    return false;
  }
}

// The plan of the byte merge, written out run by run, must be the byte merge's file.
void CheckPlan(const std::string& current, const std::string& list,
               const BasicMergeOutcome<char>& merged) {
  const ByteMergePlan plan = PlanHostsMerge(current, list);
  FUZZ_CHECK(plan.mode == merged.mode);
  const std::string runs = std::string(plan.head) + plan.middle + std::string(plan.tail);
  FUZZ_CHECK(runs == (merged.mode == WriteMode::kRewrite ? merged.text : current + merged.text));
}

void CheckPlan(const std::wstring&, const std::wstring&, const BasicMergeOutcome<wchar_t>&) {}

template <class Char>
void CheckMerge(const std::basic_string<Char>& current, const std::basic_string<Char>& list) {
  using View = std::basic_string_view<Char>;
  const ref::Outcome<Char> expected = ref::Merge(current, list);

  BasicMergeOutcome<Char> copied;
  const bool copied_ok = Run([&] { copied = MergeHostsBlock(View(current), View(list)); });
  FUZZ_CHECK(copied_ok == !expected.fails);
  if (expected.fails) return;
  FUZZ_CHECK(Equal(copied, expected));
  CheckPlan(current, list, copied);
  CheckMergeInvariants(current, list, copied);
}

// The removal against the model, and its one invariant: what it keeps is a prefix and a suffix
// of the text, byte for byte, with the first block inside the range between them.
void CheckRemoval(const std::string& hosts) {
  const ref::Removal<char> expected = ref::RemoveBlock(hosts);
  BlockRemoval removal;
  const bool ok = Run([&] { removal = PlanBlockRemoval(hosts); }, /*no_block_fails=*/true);
  FUZZ_CHECK(ok == !expected.fails);
  FUZZ_CHECK(HasHostsBlock(hosts) == (ref::FindFrom(hosts, ref::StartMarker<char>(), 0) !=
                                      std::string::npos));
  if (!ok) return;
  FUZZ_CHECK(removal.before.size() == expected.from);
  FUZZ_CHECK(removal.after.size() == hosts.size() - expected.to);
  FUZZ_CHECK(removal.before.data() == hosts.data());
  FUZZ_CHECK(removal.after.data() == hosts.data() + expected.to);
  const std::size_t start = ref::FindFrom(hosts, ref::StartMarker<char>(), 0);
  FUZZ_CHECK(removal.before.size() <= start);
  const std::size_t end =
      ref::FindFrom(hosts, ref::EndMarker<char>(), start + ref::StartMarker<char>().size());
  FUZZ_CHECK(end + ref::EndMarker<char>().size() <= expected.to);
}

// `text` without any marker, removed until none is left.
std::string WithoutMarkers(std::string text) {
  for (;;) {
    const std::string once =
        ref::RemoveAll(ref::RemoveAll(text, ref::StartMarker<char>()), ref::EndMarker<char>());
    if (once == text) return text;
    text = once;
  }
}

// The defining property: for a hosts text without a block and a published-style list (its
// markers around marker-free entries, then CR LF, LF or nothing), removal after the first
// update, and after a later one with another such list, gives back the text's bytes.
void CheckRemovalUndoesAnUpdate(const std::string& current, const std::string& body,
                                const std::string& other_body, std::size_t ending_choice) {
  if (ref::FindFrom(current, ref::StartMarker<char>(), 0) != std::string::npos) return;
  const char* endings[] = {"\r\n", "\n", ""};
  const char* ending = endings[ending_choice % 3];
  const std::string list =
      ref::StartMarker<char>() + WithoutMarkers(body) + ref::EndMarker<char>() + ending;
  const std::string other =
      ref::StartMarker<char>() + WithoutMarkers(other_body) + ref::EndMarker<char>() + ending;

  // What the first update writes: the append, then CR LF.
  const ByteMergePlan append = PlanHostsMerge(current, list);
  FUZZ_CHECK(append.mode == WriteMode::kAppend);
  const std::string first = std::string(append.head) + append.middle + "\r\n";
  BlockRemoval removal = PlanBlockRemoval(first);
  FUZZ_CHECK(std::string(removal.before) + std::string(removal.after) == current);

  // What a later update writes: the rewrite, and CR LF unless it already ends a line.
  const ByteMergePlan rewrite = PlanHostsMerge(first, other);
  FUZZ_CHECK(rewrite.mode == WriteMode::kRewrite);
  std::string second = std::string(rewrite.head) + rewrite.middle + std::string(rewrite.tail);
  if (second.empty() || second.back() != '\n') second += "\r\n";
  removal = PlanBlockRemoval(second);
  FUZZ_CHECK(std::string(removal.before) + std::string(removal.after) == current);
}

// The block a rewrite writes between the markers is the model's, and is the block that
// reaches the file.
void CheckShownBlock(const std::wstring& cleaned) {
  const Text shown = internal::BlockText<wchar_t>(cleaned);
  FUZZ_CHECK(shown == ref::RemoveAll(ref::RemoveAll(cleaned, ref::StartMarker<wchar_t>()),
                                     ref::EndMarker<wchar_t>()));
  // Lists in ASCII reach the file's code page unchanged, so the bytes can be compared.
  for (wchar_t c : cleaned) {
    if (c >= 0x80) return;
  }
  const std::string current = ref::StartMarker<char>() + "old" + ref::EndMarker<char>();
  const ByteMergePlan plan = PlanHostsMerge(current, std::string(cleaned.begin(), cleaned.end()));
  FUZZ_CHECK(plan.mode == WriteMode::kRewrite);
  FUZZ_CHECK(plan.middle == std::string(shown.begin(), shown.end()));
}

// Texts a byte stands for when the input is read as a hostile list; the separator ends the
// hosts text and begins the list.
constexpr const wchar_t* kListTokens[] = {
    L"# GitHub Host Start", L"# GitHub Host End", L"# GitHub Host E", L"nd", L"# Please Star:",
    L"https://github.com/vantorel/github-hosts", L"\n", L"\r\n", L"\r", L" ", L"\t", L"#",
    L"140.82.112.3", L"10.0.0.1", L"0.0.0.0", L"127.0.0.1", L"255.255.255.255", L"999.1.1.1",
    L"01.2.3.4", L"172.31.1.1", L"100.64.0.1", L"192.88.99.1", L"2606:50c0:8000::153",
    L"::1", L"::ffff:140.82.112.3", L"fe80::1", L"2001:db8::1", L"2002::1", L"1:2:3:4:5:6:7:8",
    L"::", L":", L".", L"1", L"0", L"25", L"github.com", L"GitHub.COM", L"api.",
    L"raw.githubusercontent.com", L"github-cloud.s3.amazonaws.com", L"a.github-x.s3.amazonaws.com",
    L"evilgithub.com", L"github.com.evil", L"login.live.com", L"vscode.dev", L"a.vscode.dev",
    L"github.global.ssl.fastly.net", L"-", L"a", L"ghcr.io", L"\x1B", L"\x7F", L"\x85", L"\v",
    L"\uFEFF", L"中", L"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
    nullptr,  // separator
};
constexpr std::size_t kListTokenCount = sizeof(kListTokens) / sizeof(kListTokens[0]);

// The hosts text (ASCII tokens only, as bytes) and the list, read with kListTokens; byte 0xFF
// stands for NUL in the list.
struct HostileFields {
  std::string hosts;
  std::wstring list;
};

HostileFields DecodeHostile(const std::uint8_t* data, std::size_t size) {
  HostileFields fields;
  bool in_list = false;
  for (std::size_t at = 0; at < size; ++at) {
    if (data[at] == 0xFF && in_list) {
      fields.list.push_back(L'\0');
      continue;
    }
    const wchar_t* token = kListTokens[data[at] % kListTokenCount];
    if (token == nullptr) {
      in_list = true;
      continue;
    }
    if (in_list) {
      fields.list += token;
    } else {
      for (const wchar_t* c = token; *c != L'\0'; ++c) {
        if (*c < 0x80) fields.hosts.push_back(static_cast<char>(*c));
      }
    }
  }
  return fields;
}

// The list's characters in a code page that knows only ASCII, as the fakes' encoder writes them.
std::string InAsciiCodePage(const std::wstring& text) {
  std::string bytes;
  for (wchar_t c : text) bytes.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return bytes;
}

// The grammar against the model; then, for a hosts text without a block, that the first update
// writes nothing of the list outside its block, only lines the model keeps inside it, and that
// the block's removal gives back the text's bytes.
void CheckGrammar(const std::string& hosts, const std::wstring& downloaded) {
  const ref::GrammarOutcome expected = ref::ApplyListGrammar(ref::CleanHostsList(downloaded));
  CleanedList cleaned;
  bool refused = false;
  try {
    cleaned = CleanDownloadedList(downloaded);
  } catch (const Failure& failure) {
    FUZZ_CHECK(failure.number() == kInvalidArgument);
    refused = true;
  }
  FUZZ_CHECK(refused == expected.refused);
  bool download_refuses = false;
  try {
    RequireUsableList(downloaded);
  } catch (const Failure&) {
    download_refuses = true;
  }
  FUZZ_CHECK(download_refuses == refused);
  if (refused) return;
  FUZZ_CHECK(cleaned.list.text() == expected.list);
  FUZZ_CHECK(cleaned.left_out == expected.left_out);
  // The lines the grammar hands the proof are those the proof would read in the text it writes.
  FUZZ_CHECK(cleaned.list == HostsLines::Read(cleaned.list.text()));
  // A list that already is what the grammar keeps comes back as it was, with nothing counted.
  const CleanedList again = ApplyListGrammar(cleaned.list.text());
  FUZZ_CHECK(again.list == cleaned.list && again.left_out == 0);

  if (ref::FindFrom(hosts, ref::StartMarker<char>(), 0) != std::string::npos) return;
  const std::string list = InAsciiCodePage(cleaned.list.text());
  const ByteMergePlan append = PlanHostsMerge(hosts, list);
  FUZZ_CHECK(append.mode == WriteMode::kAppend);
  const std::string first = std::string(append.head) + append.middle + "\r\n";
  const BlockRemoval removal = PlanBlockRemoval(first);
  FUZZ_CHECK(std::string(removal.before) + std::string(removal.after) == hosts);
  // The appended text is the start marker line, lines the model keeps, and the end marker line.
  const std::string added = first.substr(hosts.size() + 2);
  const std::string start = ref::StartMarker<char>();
  const std::string end = ref::EndMarker<char>();
  FUZZ_CHECK(added.compare(0, start.size(), start) == 0);
  const std::size_t end_at = ref::FindFrom(added, end, start.size());
  FUZZ_CHECK(end_at != std::string::npos);
  const std::string after_end = added.substr(end_at + end.size());
  FUZZ_CHECK(after_end == "\r\n" || after_end == "\n\r\n" || after_end == "\r\n\r\n");
  std::wstring line;
  for (std::size_t i = start.size(); i < end_at; ++i) {
    if (added[i] == '\n') {
      if (!line.empty() && line.back() == L'\r') line.pop_back();
      FUZZ_CHECK(ref::ClassifyLine(line) != ref::LineKind::kLeftOut);
      line.clear();
    } else {
      line.push_back(static_cast<wchar_t>(static_cast<unsigned char>(added[i])));
    }
  }
  FUZZ_CHECK(line.empty());
}

template <class Char>
void CheckAll(const std::basic_string<Char>& current, const std::basic_string<Char>& list,
              const std::basic_string<Char>& pattern) {
  CheckRemoveAll(current, pattern);
  CheckRemoveAll(list, pattern);
  CheckRemoveAll(current, ref::StartMarker<Char>());
  CheckRemoveAll(list, ref::EndMarker<Char>());
  CheckMerge(current, list);
  // The list as the update hands it over: cleaned first.
  CheckMerge(current, ref::CleanHostsList(list));
}

}  // namespace
}  // namespace hostwick

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hostwick;
  const Fields fields = Decode(data, size);
  const std::wstring& list = fields.wide[1];
  FUZZ_CHECK(CleanHostsList(list) == reference::CleanHostsList(list));
  CheckShownBlock(CleanHostsList(list));
  CheckAll(fields.narrow[0], fields.narrow[1], fields.narrow[2]);
  CheckRemoval(fields.narrow[0]);
  CheckRemoval(fields.narrow[1]);
  CheckRemovalUndoesAnUpdate(fields.narrow[0], fields.narrow[1], fields.narrow[2], size);
  CheckAll(fields.wide[0], fields.wide[1], fields.wide[2]);
  CheckGrammar(fields.narrow[0], list);
  const HostileFields hostile = DecodeHostile(data, size);
  CheckGrammar(hostile.hosts, hostile.list);
  return 0;
}
