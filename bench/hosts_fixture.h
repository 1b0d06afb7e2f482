#pragma once

#include <cstddef>

#include "platform/text.h"

namespace hostwick::bench {

// Where the update's block stands in a generated hosts text.
enum class BlockPlace { kStart, kMiddle, kEnd };

// Returns "start", "middle" or "end".
const char* BlockPlaceName(BlockPlace place);

// Appends ad-blocking style lines ("0.0.0.0 host.example", with a comment every few dozen
// lines) to `out` until it holds at least `size` bytes; lines end in CR LF.
void AppendFillerLines(Bytes& out, std::size_t size);

// Returns the update's old block of about 3 KB, from its start marker through its end
// marker's line break.
Bytes OldBlock();

// Returns a hosts text of about `size` bytes with OldBlock() at `place`, ending in CR LF.
Bytes MakeHostsText(std::size_t size, BlockPlace place);

// Returns a downloaded list of about 3 KB: both markers, GitHub's entries, the star prompt and
// the project's address, with LF line breaks as the published list has them. Merged into a text
// with OldBlock(), the block's content grows by about `growth` characters (shrinks if negative).
Text MakeDownloadedList(int growth);

}  // namespace hostwick::bench
