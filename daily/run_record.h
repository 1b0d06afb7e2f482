#pragma once

#include <cstddef>
#include <optional>

#include "platform/record_store.h"
#include "platform/task_scheduler.h"
#include "platform/text.h"

namespace hostwick {

// How an automatic run (the command the daily task starts) ended.
enum class AutomaticRunEnd {
  kUnchanged,  // every pin re-proved; nothing was written
  kUpdated,    // the hosts file was updated
  kFailed,     // it failed; the hosts file was left as it was
};

// What one automatic run found and did, as the window shows it afterwards.
struct AutomaticRun {
  LocalTime time;                // when it started, on the local clock
  std::optional<Text> network;   // the network's name as Windows shows it; nullopt: unknown
  AutomaticRunEnd end = AutomaticRunEnd::kFailed;
  std::size_t verified_addresses = 0;  // unchanged or updated: the addresses that verified
  std::size_t moved_names = 0;         // updated: the names pinned to another address
  // Whether the run ended well but with a page name that cannot be reached, or no direct
  // connection at all: `detail` then says which.
  bool warning = false;
  // Updated: what was measured and changed, on one line (empty when nothing was); a warning:
  // the status's first line; failed: the failure report's first line.
  Text detail;
  long failure_number = 0;  // failed: the failure's number

  bool operator==(const AutomaticRun&) const = default;
};

// The record's text: one "key=value" line per field, CR LF between them; line breaks inside a
// text become blanks, so that the record always reads back.
Text RunRecordText(const AutomaticRun& run);

// Reads RunRecordText's text back; nullopt for a text it did not write (an unknown end, a time
// that is no time), so that a damaged record shows as none rather than as a wrong one. Keys it
// does not know are skipped, so that a later version's record still reads.
std::optional<AutomaticRun> ParseRunRecord(TextView text);

// Writes `run` as the last automatic run. Throws Failure when the store cannot be written.
void WriteLastAutomaticRun(RecordStore& store, const AutomaticRun& run);

// The last automatic run recorded; nullopt when there is none, or the store cannot be read or
// holds no record this program wrote.
std::optional<AutomaticRun> ReadLastAutomaticRun(RecordStore& store) noexcept;

}  // namespace hostwick
