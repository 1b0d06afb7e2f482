#pragma once

#include "download/download_services.h"
#include "platform/code_page_encoder.h"
#include "platform/hosts_file_store.h"
#include "platform/process_launcher.h"
#include "update/update_view.h"

namespace hostwick {

// What the program can do to the hosts file, from the window or from the command line.
enum class HostsCommand {
  kUpdate,       // merge the downloaded list into the hosts file
  kRestore,      // put the backup back, keeping what it replaces as the new backup
  kRemoveBlock,  // take the first block out of the hosts file
};

// Everything the commands reach outside themselves.
struct HostsServices {
  DownloadServices download;
  HostsFileStore& hosts;
  // The backup beside the hosts file; every change of the hosts file first writes it.
  HostsFileStore& backup;
  CodePageEncoder& encoder;  // the list into the hosts file's code page
  ProcessLauncher& launcher;
};

// Runs `command` to its end: the hosts file changed, the DNS flush started and the success text
// shown in `view`. A Failure ends it at the step where it happens.
void RunHostsCommand(HostsCommand command, HostsServices services, UpdateView& view);

// Replaces the hosts file with the backup's bytes and keeps what it replaced as the new backup,
// so that a second restore redoes; starts the DNS flush and shows RestoredMessage. Throws
// Failure(kNoBackup) when there is no backup.
void RestoreHostsFile(HostsServices services, UpdateView& view);

// Takes the first block out of the hosts file, starts the DNS flush and shows RemovedMessage.
// Throws Failure(kNoBlock) when the file has no block, Failure(kBlockWithoutEnd) when it has no
// end marker after its start.
void RemoveHostsBlock(HostsServices services, UpdateView& view);

// Which commands can do anything now, for the window's menu.
struct HostsCommandState {
  bool can_restore = false;  // there is a backup
  bool can_remove = false;   // the hosts file has a block
};

// Looks at both files without changing either; a file that cannot be read counts as missing.
HostsCommandState ReadHostsCommandState(HostsServices services) noexcept;

}  // namespace hostwick
