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

// The project's address removed, then the star prompt.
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

}  // namespace hostwick::reference
