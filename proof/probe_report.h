#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "proof/address_choice.h"

namespace hostwick {

// The names a GitHub page needs to open; the others of a list may have no certificate of their
// own anywhere (a CDN's internal name), so only these decide whether the update says success.
inline constexpr TextView kPageNames[] = {L"github.com", L"github.githubassets.com",
                                          L"avatars.githubusercontent.com",
                                          L"raw.githubusercontent.com", L"api.github.com"};

// Whether `name` (lower case) is one of kPageNames.
bool IsPageName(TextView name);

// What the update can truthfully say about the addresses it wrote.
enum class ProbeVerdict {
  kPagesVerified,       // every page name the list names is pinned to a verified address
  kPageNamesFailed,     // some page name has no verified address (failed_page_names)
  kNoDirectConnection,  // nothing verified though direct connections to every page name the
                        // list names (to any of its names, when it names none) were tried:
                        // a proxy may be needed
};

// The update's outcome as data, for the window's and the console's texts.
struct ProbeSummary {
  ProbeVerdict verdict = ProbeVerdict::kPagesVerified;
  std::vector<Text> failed_page_names;  // page names the list names with no verified address,
                                        // in kPageNames's order
  std::vector<Text> unverified_names;   // the other names with no verified address, in order
  std::size_t replaced = 0;             // names pinned to another address than the list's
  std::size_t addresses = 0;            // addresses probed (those never probed not counted)
  std::size_t verified_addresses = 0;   // of those, the ones whose handshake verified
  // A figure of what was measured: the first page name (in kPageNames's order) on a verified
  // address, else the list's first name on one, and that address's handshake time; empty and
  // nullopt when no name verified.
  Text measured_name;
  std::optional<std::chrono::milliseconds> measured_handshake;

  // Field by field, so that a test compares whole outcomes.
  bool operator==(const ProbeSummary&) const = default;
};

// The summary of `results` (one per name of the list, incumbent first).
ProbeSummary Summarize(std::span<const NameResult> results);

// One line of the check's table: one (name, address) pair of the file's block.
struct CheckRow {
  Text name;
  IpAddress address;     // an address the file's block gives the name
  ProbeOutcome outcome;  // its probe: the handshake's time, or why it failed
  // A verified address the update would choose instead (ChooseAddress's rule), and its time;
  // only on the name's first row, whose address is the incumbent.
  std::optional<IpAddress> better;
  std::optional<std::chrono::milliseconds> better_handshake;
  bool probed = true;  // false when the check's time ran out before its probe started
};

// The table of a check whose `results` have the file's addresses as their kList candidates:
// one row per such pair, by name in their order, then in the block's order of the lines.
std::vector<CheckRow> CheckRows(std::span<const NameResult> results);

// Whether every row's pair verified: the check's exit code is 0 then, 1 otherwise.
bool EveryPairVerified(std::span<const CheckRow> rows);

// One name an update moved to another address: where it was and how that address did, beside
// where it is now and how fast that one answered.
struct NameChange {
  Text name;
  IpAddress old_address;
  ProbeOutcome old_outcome;  // the old address's probe in the same step as the new one's
  IpAddress new_address;
  std::chrono::milliseconds new_handshake{0};

  // Field by field, the outcome's too, so that a test compares whole changes.
  bool operator==(const NameChange& other) const {
    return name == other.name && old_address == other.old_address &&
           old_outcome.handshake == other.old_outcome.handshake &&
           old_outcome.failure == other.old_outcome.failure &&
           old_outcome.number == other.old_outcome.number &&
           new_address == other.new_address && new_handshake == other.new_handshake;
  }
};

// The names of an update's `results` whose chosen address is another than the one they were
// on, in their order. A name was on its first address in the current block (its kCurrentBlock
// candidate), or, where the block gives it no address the list lacks, on the incumbent: the
// list's own address, which is also the block's when both agree and what the list would have
// written when the block does not name it.
std::vector<NameChange> Changes(std::span<const NameResult> results);

}  // namespace hostwick
