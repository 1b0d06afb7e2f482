/*
 * Dispatches each command to its work and carries out the restore and the removal itself. Both
 * read and replace the hosts file inside RetryOnceIfChanged, then flush the DNS cache, then show
 * the outcome. A Failure that gets past the retry ends the command and skips the steps after it.
 */
#include "update/hosts_commands.h"

#include <optional>
#include <utility>

#include "hosts/backed_up_hosts_file.h"
#include "hosts/hosts_file.h"
#include "hosts/remove_block.h"
#include "platform/failure.h"
#include "update/flush_dns.h"
#include "update/update_hosts.h"

namespace hostwick {

void RunHostsCommand(HostsCommand command, const CommandServices& services, UpdateView& view,
                     StopToken stop) {
  switch (command) {
    case HostsCommand::kUpdate:
      UpdateHosts(services, view, std::move(stop));
      return;
    case HostsCommand::kRestore:
      RestoreHostsFile(services.hosts, view);
      return;
    case HostsCommand::kRemoveBlock:
      RemoveHostsBlock(services.hosts, view);
      return;
    case HostsCommand::kCheck:
      CheckHostsFile(services, view, stop);
      return;
    case HostsCommand::kRefresh:
      RefreshHosts(services, view, stop);
      return;
  }
}

void RestoreHostsFile(const HostsServices& services, UpdateView& view) {
  BackedUpHostsFile hosts(services.hosts, services.backup);
  // Held in memory from here on, because the replace below writes the backup file too.
  const std::optional<Bytes> backup = hosts.ReadBackup();
  if (!backup) {
    throw Failure(kNoBackup, "There is no backup of the hosts file yet, so there is nothing to "
                             "restore; the hosts file was not changed.");
  }
  // The backing-up replace keeps the file it replaces as the new backup: the two swap.
  RetryOnceIfChanged([&] {
    // The bytes are not needed, but the read belongs to the retried step: the second try must
    // start from the file as the other program left it.
    hosts.ReadExisting();
    hosts.ReplaceAll(*backup);
  });
  FlushDnsCache(services.launcher);
  view.ShowOutcome({HostsCommand::kRestore});
}

void RemoveHostsBlock(const HostsServices& services, UpdateView& view) {
  BackedUpHostsFile hosts(services.hosts, services.backup);
  RetryOnceIfChanged([&] {
    const Bytes current = hosts.ReadExisting().value_or(Bytes());
    // Planned anew on each try, because a plan for the old bytes does not fit a changed file. A
    // missing hosts file counts as empty and so fails as having no block.
    const BlockRemoval removal = PlanBlockRemoval(current);
    // Exactly the bytes outside the removed range: no line break is added, so that removal
    // after a first update gives back the file as it was.
    const BytesView runs[] = {removal.before, removal.after};
    hosts.ReplaceAll(runs);
  });
  FlushDnsCache(services.launcher);
  view.ShowOutcome({HostsCommand::kRemoveBlock});
}

// The two reads have separate try blocks, so that an unreadable backup does not hide a removable
// block; whatever fails keeps its default of false.
HostsCommandState ReadHostsCommandState(const HostsServices& services) noexcept {
  HostsCommandState state;
  try {
    state.can_restore = services.backup.ReadExisting().has_value();
  } catch (...) {
  }
  try {
    const std::optional<Bytes> hosts = services.hosts.ReadExisting();
    state.can_remove = hosts && HasHostsBlock(*hosts);
  } catch (...) {
  }
  return state;
}

}  // namespace hostwick
