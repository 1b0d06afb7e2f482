#pragma once

#include <string>
#include <string_view>

#include "hosts/constants.h"
#include "platform/text.h"

namespace hostwick {

// How the merge result is to be written.
enum class WriteMode {
  kRewrite,  // `text` replaces the whole file
  kAppend,   // `text` is added at the end of the file
};

// Returns the downloaded list with every occurrence of the project's address removed, then of
// the star prompt (which only forms once an address inside it is gone). The prompt opens a
// comment, so where anything but blanks and CRs follows it on its line its '#' stays: what a
// publisher wrote after it ("# Please Star: https://example.org/") stays a comment and is never
// taken for a line the list left out.
Text CleanHostsList(TextView list);

// The merge's decision as three runs to be written one after another. The runs the merge
// keeps are views into the hosts text, so a file of tens of megabytes is never copied.
template <class Char>
struct BasicMergePlan {
  WriteMode mode = WriteMode::kAppend;
  // Rewrite: the text up to the end of its start marker. Append: the whole text.
  std::basic_string_view<Char> head;
  // Rewrite: the list without its markers. Append: CR LF followed by the list.
  std::basic_string<Char> middle;
  // Rewrite: the text from its end marker on. Append: empty.
  std::basic_string_view<Char> tail;
};

using ByteMergePlan = BasicMergePlan<char>;

// The merge of `list` into the first block of `current` (from its start marker to the first end
// marker after it), or its append when `current` has no block, as runs that point into
// `current`, which must outlive the plan. The markers are ASCII and '#' is never a trail byte
// of a Windows double-byte code page, so every byte outside the block is kept exactly as it
// was. Throws Failure(kBlockWithoutEnd) when the block has no end marker.
ByteMergePlan PlanHostsMerge(BytesView current, BytesView list);

}  // namespace hostwick
