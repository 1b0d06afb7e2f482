#pragma once

#include "platform/text.h"

namespace hostwick {

// What stays of a hosts text once its first block is taken out: the bytes before the removed
// range and the bytes after it, both views into that text.
struct BlockRemoval {
  BytesView before;
  BytesView after;
};

// Returns whether `hosts` has a block, that is holds the start marker anywhere.
bool HasHostsBlock(BytesView hosts);

// Plans taking the first block out of `hosts`: the start marker, the block, the end marker and
// the line breaks the update's append put around the list, so that removal after a first update
// gives back the file as it was. `hosts` must outlive the result. Throws Failure(kNoBlock) when
// there is no block, Failure(kBlockWithoutEnd) when its start has no end marker after it.
BlockRemoval PlanBlockRemoval(BytesView hosts);

}  // namespace hostwick
