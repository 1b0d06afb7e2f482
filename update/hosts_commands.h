#pragma once

#include <stop_token>

#include "platform/hosts_file_store.h"
#include "update/app_services.h"
#include "update/update_view.h"

namespace hostwick {

// Win32's ERROR_FILE_NOT_FOUND, the number of a restore without a backup.
inline constexpr long kNoBackup = 2;

// What the program can do to the hosts file, from the window or from the command line.
enum class HostsCommand {
  kUpdate,       // merge the downloaded list into the hosts file
  kRestore,      // put the backup back, keeping what it replaces as the new backup
  kRemoveBlock,  // take the first block out of the hosts file
  kCheck,        // probe the block's names and addresses, writing nothing (CheckHostsFile)
};

// Runs `command` to its end: the hosts file changed, the DNS flush started and the success text
// shown in `view`. A Failure ends it at the step where it happens. The window, the command line
// and the daily task all run their commands through here; `stop` cancels an update's download
// (UpdateHosts).
void RunHostsCommand(HostsCommand command, const AppServices& services, UpdateView& view,
                     std::stop_token stop = {});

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
// so that a second restore redoes; starts the DNS flush and shows RestoredMessage. Throws
// Failure(kNoBackup) when there is no backup.
void RestoreHostsFile(const HostsServices& services, UpdateView& view);

// Takes the first block out of the hosts file, starts the DNS flush and shows RemovedMessage.
// Throws Failure(kInvalidArgument) when the file has no block, or no end marker after its start.
void RemoveHostsBlock(const HostsServices& services, UpdateView& view);

// Which commands can do anything now, for the window's menu.
struct HostsCommandState {
  bool can_restore = false;  // there is a backup
  bool can_remove = false;   // the hosts file has a block
};

// Looks at both files without changing either; a file that cannot be read counts as missing.
HostsCommandState ReadHostsCommandState(const HostsServices& services) noexcept;

}  // namespace hostwick
