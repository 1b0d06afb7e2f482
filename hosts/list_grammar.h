#pragma once

#include <cstddef>

#include "hosts/hosts_lines.h"
#include "platform/text.h"

namespace hostwick {

// Which kind of line of a list a line is, by the grammar of what the hosts file may take.
enum class ListLineKind {
  kBlank,    // nothing but spaces and tabs
  kComment,  // '#' as its first character that is not a space or a tab
  kAddress,  // a public unicast address, then one or more of GitHub's names, perhaps a comment
  kLeftOut,  // anything else: never written
};

// The kind of `line`, given without its line break. A line that could take more than
// kMaxListLineBytes bytes in the file (ListLineBytesAtMost), holding a control character other than tab, or holding either marker's text anywhere, is
// left out whatever else it holds.
ListLineKind ClassifyListLine(TextView line);

// The longest line, in bytes of the file, the grammar keeps. Windows reads its hosts file a line
// at a time into a buffer of its own; a longer line could be cut into pieces the grammar never
// saw.
inline constexpr std::size_t kMaxListLineBytes = 255;

// The most bytes `line` can take in the hosts file, whichever ANSI code page the system writes
// it in: its length in UTF-8, which no code page exceeds (one byte per ASCII character, at most
// two per other character in the double-byte code pages such as GBK, and UTF-8 itself where the
// system uses it; a character the code page lacks becomes one '?').
std::size_t ListLineBytesAtMost(TextView line);

// Whether `name` (ASCII, in any letter case) is a valid host name that is one of GitHub's:
// kGitHubNames, in list_grammar.cpp, is the one table of them.
bool IsGitHubName(TextView name);

// The most names a list may give addresses: what one proof carries (kMaxProbesPerStep probes,
// at least three for each name). The published lists name 30 to 142; a list that names more
// is refused as a whole and the next address of the list is asked. Address lines are not
// counted: a name's lines beyond what its proof probes are never written.
inline constexpr std::size_t kMaxListNames = 256;

// The list as the hosts file takes it, its lines and address lines read as the grammar kept
// them (the same as HostsLines::Read of its text gives), and how many of its lines were left out.
struct CleanedList {
  HostsLines list;
  std::size_t left_out = 0;
};

// Keeps of `list` only its start marker line, the lines after it up to its end marker line that
// ClassifyListLine does not leave out, and that end marker line, each with its own line break;
// a marker line is one that is the marker alone (spaces and tabs around it, and a byte-order
// mark before the list's first line, aside) and is written as the marker alone. A line between
// the markers that is a comment or blank but for CRs in it is kept without them. Every line
// left out between the markers is counted, and every line before or after them whose first field is
// an address (of any range); blank lines and comments outside them are dropped uncounted.
// A list already made only of such lines comes back unchanged. Throws Failure(kInvalidArgument)
// when there is no start marker line, no end marker line after it, or no address line between,
// and Failure(kListTooManyNames) when its address lines name more than kMaxListNames hosts.
CleanedList ApplyListGrammar(TextView list);

// The whole cleaning of a downloaded list: CleanHostsList's removals one after another, then
// ApplyListGrammar. Throws as ApplyListGrammar does.
CleanedList CleanDownloadedList(TextView list);

// The download's check of an answer: throws Failure(kInvalidArgument), as CleanDownloadedList
// would, for a list the update would refuse.
void RequireUsableList(TextView list);

}  // namespace hostwick
