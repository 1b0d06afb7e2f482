#pragma once

#include <cstddef>

#include "platform/text.h"

namespace hostwick {

// The most characters of a block Text1 shows. Under Wine an edit control lays its text out on
// the window's thread in a time that grows faster than the text: a block of two megabytes (the
// download's bound, mostly comments) held the window for over 3 s, 128 K characters for 0.43 s,
// this many for under 0.2 s (testing/sandbox/wine_facts.md). It is about what the 256 address
// lines a list may have take at their longest; a published list's block is a few kilobytes.
inline constexpr std::size_t kMaxShownBlock = 64 * 1024;

// What Text1 shows of the block `written`: all of it when it has at most kMaxShownBlock
// characters; otherwise its whole lines up to that bound, then a line that counts the lines
// left out (kBlockCutBefore, the count, kBlockCutAfter).
Text ShownBlock(TextView written);

}  // namespace hostwick
