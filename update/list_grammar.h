#pragma once

#include <cstddef>

#include "platform/text.h"
#include "update/update_view.h"

namespace hostwick {

// Which kind of line of a list a line is, by the grammar of what the hosts file may take.
enum class ListLineKind {
  kBlank,    // nothing but spaces and tabs
  kComment,  // '#' as its first character that is not a space or a tab
  kAddress,  // a public unicast address, then one or more of GitHub's names, perhaps a comment
  kLeftOut,  // anything else: never written
};

// The kind of `line`, given without its line break. A line longer than kMaxListLineLength,
// holding a control character other than tab, or holding either marker's text anywhere, is
// left out whatever else it holds.
ListLineKind ClassifyListLine(TextView line);

// The longest line, in characters, the grammar keeps. Windows reads its hosts file a line at a
// time into a buffer of its own; a longer line could be cut into pieces the grammar never saw.
inline constexpr std::size_t kMaxListLineLength = 255;

// Whether `name` (ASCII, in any letter case) is a valid host name that is one of GitHub's:
// kGitHubNames, in list_grammar.cpp, is the one table of them.
bool IsGitHubName(TextView name);

// The list as the hosts file takes it, and how many of its lines were left out.
struct CleanedList {
  Text list;
  std::size_t left_out = 0;
};

// Keeps of `list` only its start marker line, the lines after it up to its end marker line that
// ClassifyListLine does not leave out, and that end marker line, each with its own line break;
// a marker line is one that is the marker alone (spaces and tabs around it, and a byte-order
// mark before the list's first line, aside) and is written as the marker alone. Every line left
// out between the markers is counted, and every line before or after them whose first field is
// an address (of any range); blank lines and comments outside them are dropped uncounted.
// A list already made only of such lines comes back unchanged. Throws Failure(kInvalidArgument)
// when there is no start marker line, no end marker line after it, or no address line between.
CleanedList ApplyListGrammar(TextView list);

// The whole cleaning of a downloaded list: CleanHostsList's removals one after another, then
// ApplyListGrammar. When `view` is given, its working copy gets the text after each removal, and
// the grammar's result when it differs from the last of those. Throws as ApplyListGrammar does.
CleanedList CleanDownloadedList(TextView list, UpdateView* view = nullptr);

// The download's check of an answer: throws Failure(kInvalidArgument), as CleanDownloadedList
// would, for a list the update would refuse.
void RequireUsableList(TextView list);

}  // namespace hostwick
