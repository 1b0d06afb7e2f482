#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/hosts_file_store.h"
#include "platform/stop.h"
#include "proof/probe_report.h"
#include "update/command_services.h"
#include "update/refresh_decision.h"
#include "update/update_view.h"

namespace hostwick {

// What the program can do to the hosts file, from the window or from the command line.
enum class HostsCommand {
  kUpdate,       // merge the downloaded list into the hosts file
  kRestore,      // put the backup back, keeping what it replaces as the new backup
  kRemoveBlock,  // take the first block out of the hosts file
  kCheck,        // probe the block's names and addresses, writing nothing (CheckHostsFile)
  kRefresh,      // re-prove the block's pins; the full update only when one fails or is beaten
};

// How a command ended well, for the view to say: which command, and what it can tell of its run.
// A command leaves the fields that are not its own at their defaults.
struct CommandOutcome {
  HostsCommand command = HostsCommand::kUpdate;
  std::size_t left_out = 0;  // the update: the lines of the list it left out
  // The update: what the proof of the addresses found (by default that every name verified);
  // nullopt when the proof itself failed and the list was written as it came, for the failure
  // numbered below.
  std::optional<ProbeSummary> proof = ProbeSummary{};
  long proof_failure_number = 0;
  // The update: the names its proof moved to another address than they were on (Changes).
  std::vector<NameChange> changes = {};
  // The re-proof: what it decided; nullopt for every other command. When it ran the update,
  // the fields above are the update's.
  std::optional<RefreshDecision> refresh{};
  // The update and the re-proof: whether the system's proxy settings send GitHub's pages
  // through a proxy, so that the pins serve only the programs that connect directly.
  bool through_proxy = false;

  // Field by field, so that a test compares whole outcomes.
  bool operator==(const CommandOutcome&) const = default;
};

// Runs `command` to its end: the hosts file changed, the DNS flush started and its outcome
// shown in `view` (ShowOutcome); the check changes nothing and shows its table (ShowCheck); the
// re-proof changes nothing unless it runs the update (RefreshHosts). A
// Failure ends it at the step where it happens. The window, the command line and the daily task
// all run their commands through here; `stop` cancels an update's download and proof, a check
// and a re-proof (UpdateHosts, CheckHostsFile, RefreshHosts).
void RunHostsCommand(HostsCommand command, const CommandServices& services, UpdateView& view,
                     StopToken stop = {});

// Runs `change`, a read of the hosts file and its replace, once more when another program
// changed the file between the two, so that the other program's change is read again (and
// backed up) rather than lost; a second change ends it with that HostsFileChanged. The one rule
// for the update, the restore and the removal.
template <class Change>
void RetryOnceIfChanged(Change change) {
  try {
    change();
  } catch (const HostsFileChanged&) {
    change();
  }
}

// Replaces the hosts file with the backup's bytes and keeps what it replaced as the new backup,
// so that a second restore redoes; starts the DNS flush and shows its outcome. Throws
// Failure(kNoBackup) when there is no backup.
void RestoreHostsFile(const HostsServices& services, UpdateView& view);

// Takes the first block out of the hosts file, starts the DNS flush and shows its outcome.
// Throws Failure(kNoBlock) when the file has no block, Failure(kBlockWithoutEnd) when it has no
// end marker after its start.
void RemoveHostsBlock(const HostsServices& services, UpdateView& view);

// Which commands can do anything now, for the window's menu.
struct HostsCommandState {
  bool can_restore = false;  // there is a backup
  bool can_remove = false;   // the hosts file has a block
};

// Looks at both files without changing either; a file that cannot be read counts as missing.
HostsCommandState ReadHostsCommandState(const HostsServices& services) noexcept;

}  // namespace hostwick
