#pragma once

// The merge's result as the whole new text: forms of the update's merge that the tests, the
// fuzzer and the merge benchmark compare and time. The program itself only plans the merge
// (PlanHostsMerge), so it does not carry these.

#include <string>

#include "hosts/hosts_block.h"
#include "platform/text.h"

namespace hostwick {

// What MergeHostsBlock decided.
template <class Char>
struct BasicMergeOutcome {
  WriteMode mode = WriteMode::kAppend;
  // Rewrite: the complete new hosts text. Append: CR LF followed by the list.
  std::basic_string<Char> text;
  // Rewrite: the list without its markers. Append: the list unchanged.
  std::basic_string<Char> block;
};

using MergeOutcome = BasicMergeOutcome<wchar_t>;
// The same decision taken on the file's own bytes, with the list already in its code page.
using ByteMergeOutcome = BasicMergeOutcome<char>;

// Merges `list` into the block of `current`, or appends it when `current` has no block; throws
// Failure(kBlockWithoutEnd) when the block has no end marker. Decides as PlanHostsMerge does.
MergeOutcome MergeHostsBlock(TextView current, TextView list);

// As above on bytes. The markers are ASCII and '#' is never a trail byte of a Windows
// double-byte code page, so every byte outside the block is kept exactly as it was.
ByteMergeOutcome MergeHostsBlock(BytesView current, BytesView list);

}  // namespace hostwick
