#pragma once

#include <span>

#include "platform/text.h"
#include "proof/address_choice.h"

namespace hostwick {

// What the re-proof found of the hosts file's current block, and so whether the full update runs.
enum class RefreshVerdict {
  kUnchanged,    // every page name's pin verified and none is beaten: nothing is written
  kWithoutBlock, // the hosts file has no block with an address line
  kNoPageName,   // the block pins none of the page names, so there is nothing to prove
  kPinFailed,    // a page name's pin did not verify (the name)
  kPinBeaten,    // a verified address is clearly faster than a page name's pin (the name)
  kProofFailed,  // the probing itself failed (the failure's number)
};

// The re-proof's decision, for the record of the run and the console.
struct RefreshDecision {
  RefreshVerdict verdict = RefreshVerdict::kUnchanged;
  Text name{};      // the page name that failed or was beaten
  long number = 0;  // kProofFailed's failure number

  // Whether the block stays as it is: no download, nothing written.
  bool unchanged() const { return verdict == RefreshVerdict::kUnchanged; }

  // Field by field, so that a test compares whole decisions.
  bool operator==(const RefreshDecision&) const = default;
};

// Decides from `results`, the probes of the block's names with the block's addresses as their
// kList candidates and DNS's answers beside them: a page name whose block address did not verify
// fails; its first address is beaten when ChooseAddress picks another, and a further address of
// the block (the other family's) when a verified candidate of its own family is ClearlyFaster.
// The first page name in kPageNames's order that fails or is beaten is named.
RefreshDecision DecideRefresh(std::span<const NameResult> results);

}  // namespace hostwick
