#pragma once

// A plain restatement of the hosts list rules, written with character-by-character loops and
// sharing no code with update/, so that the fuzzer can hold the real implementation to it.

#include <cstddef>
#include <string>

namespace hostwick::reference {

// What a merge of the reference model decides.
template <class Char>
struct Outcome {
  bool fails = false;    // the current text has a start marker and no end marker after it
  bool rewrite = false;  // otherwise: append
  std::basic_string<Char> text;
  std::basic_string<Char> block;
};

// What removing the first block decides.
template <class Char>
struct Removal {
  bool fails = false;  // no start marker, or no end marker after it
  std::size_t from = 0;  // the removed range: [from, to)
  std::size_t to = 0;
};

// The marker and removal texts, spelled out here rather than taken from the program.
template <class Char>
std::basic_string<Char> StartMarker();
template <class Char>
std::basic_string<Char> EndMarker();
template <class Char>
std::basic_string<Char> StarPrompt();
template <class Char>
std::basic_string<Char> ProjectPageUrl();

// Returns where `pattern` first matches `text` at or after `from`, or npos.
template <class Char>
std::size_t FindFrom(const std::basic_string<Char>& text, const std::basic_string<Char>& pattern,
                     std::size_t from);

// Returns whether `pattern` matches `text` starting at `at`.
template <class Char>
bool MatchesAt(const std::basic_string<Char>& text, const std::basic_string<Char>& pattern,
               std::size_t at);

// One left-to-right scan: a match is dropped and the scan resumes after it; any other
// character is kept and the scan moves on by one.
template <class Char>
std::basic_string<Char> RemoveAll(const std::basic_string<Char>& text,
                                  const std::basic_string<Char>& pattern);

// The project's address removed, then the star prompt, all but its '#' where its line goes on with
// something other than blanks and CRs.
template <class Char>
std::basic_string<Char> CleanHostsList(const std::basic_string<Char>& list);

// The block merge: append CR LF and the list when `current` has no start marker, else replace
// the first block's content by the list without markers.
template <class Char>
Outcome<Char> Merge(const std::basic_string<Char>& current, const std::basic_string<Char>& list);

// The removal of the first block: the start marker through the end marker; after it the end
// marker's line break (CR LF or LF) and, if one follows at once, one more; before it one line
// break, when nothing follows the range or that break stands alone on its line.
template <class Char>
Removal<Char> RemoveBlock(const std::basic_string<Char>& hosts);

// What the list grammar makes of a cleaned list.
struct GrammarOutcome {
  bool refused = false;  // no start marker line, no end marker line after it, no address line
                         // or more than 256 of them
  std::wstring list;     // the start marker line, the lines kept, the end marker line
  std::size_t left_out = 0;
};

// The kinds of line of the grammar.
enum class LineKind { kBlank, kComment, kAddress, kLeftOut };

// One line without its line break: left out when longer than 255 characters, holding a control
// character other than tab (C0, DEL, C1) or either marker's text; else blank (spaces and tabs
// only), a comment ('#' first after blanks), or an address line (a public unicast address,
// then one or more of GitHub's names, in printable ASCII and blanks, then perhaps a blank and a
// comment from '#' on), or left out.
LineKind ClassifyLine(const std::wstring& line);

// Whether `name` is a host name of GitHub's: a valid name (labels of 1 to 63 letters, digits
// and inner hyphens, at most 253 characters, no final dot), in any letter case, that is or ends
// in "." and one of GitHub's domains, is one of the exact names, or is one "github-" label
// followed by ".s3.amazonaws.com".
bool IsGitHubName(const std::wstring& name);

// Whether `text` is a public unicast address: IPv4 in strict dotted decimal, or IPv6 in one of
// its text forms, outside every range that is not one public host.
bool IsPublicAddress(const std::wstring& text);

// The lines of `list` (each ending at LF; a CR right before that LF belongs to the break) are
// read in order: those before the first line that is the start marker alone (blanks around it
// and, on the list's first line, U+FEFF before it aside) are dropped, those up to the next line
// that is the end marker alone are kept or dropped by ClassifyLine (one that ClassifyLine
// drops but takes for a comment or blank line once its CRs are taken out is kept without
// them), and the rest are dropped.
// Marker lines are written as the marker and their own break. Every line dropped between the
// markers counts, and every line before or after them whose first field is an address.
GrammarOutcome ApplyListGrammar(const std::wstring& list);

}  // namespace hostwick::reference
