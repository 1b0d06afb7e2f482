#include "update/update_hosts.h"

#include <utility>

#include "download/download_hosts_list.h"
#include "platform/failure.h"
#include "update/backed_up_hosts_file.h"
#include "update/constants.h"
#include "update/flush_dns.h"
#include "update/hosts_block.h"
#include "update/hosts_commands.h"
#include "update/hosts_file.h"
#include "update/list_grammar.h"
#include "update/remove_all.h"

namespace hostwick {
namespace {

// Reads the hosts file, merges `list` into it and writes it back.
void MergeIntoHostsFile(HostsFileStore& hosts, CodePageEncoder& encoder, UpdateView& view,
                        const Text& list) {
  const Bytes current = ReadHostsFile(hosts);
  // Only the list is converted to the file's code page; the file's own bytes are merged as
  // they are, so comments in any encoding survive. The plan points into those bytes, so a
  // hosts file of tens of megabytes is written out without being copied first.
  const ByteMergePlan plan = PlanHostsMerge(current, encoder.Encode(list));

  if (plan.mode == WriteMode::kRewrite) {
    view.SetWorkingCopy(HostsBlockText(list));
    RewriteHostsFile(hosts, {plan.head, plan.middle, plan.tail});
  } else {
    AppendToHostsFile(hosts, plan.head, plan.middle);
  }
}

// The update's steps, as UpdateHosts runs them one after another. Each tells the view that it
// has begun, takes what the step before it gave and gives the next one its result.
Text Download(const DownloadServices& services, UpdateView& view, std::stop_token stop) {
  view.ShowStep(UpdateStep::kDownload, {});
  return DownloadHostsList(
      services, RequireUsableList, std::move(stop),
      [&view](const Text& host) { view.ShowStep(UpdateStep::kDownload, host); });
}

CleanedList Clean(UpdateView& view, const Text& downloaded) {
  view.ShowStep(UpdateStep::kClean, {});
  return CleanIntoWorkingCopy(view, downloaded);
}

void Write(const HostsServices& services, UpdateView& view, const std::stop_token& stop,
           const Text& list) {
  view.ShowStep(UpdateStep::kWrite, {});
  const bool written = !stop.stop_requested() && view.RunToEnd([&] {
    // Every change of the hosts file first keeps what it replaces in the backup.
    BackedUpHostsFile hosts(services.hosts, services.backup);
    RetryOnceIfChanged([&] { MergeIntoHostsFile(hosts, services.encoder, view, list); });
    FlushDnsCache(services.launcher);
  });
  if (!written) {
    throw Failure(kCancelled, L"The update was cancelled before the hosts file was written.");
  }
}

}  // namespace

void UpdateHosts(const AppServices& services, UpdateView& view, std::stop_token stop) {
  const Text downloaded = Download(services.download, view, stop);
  ApplyDownloadedList(services, view, downloaded, stop);
}

void ApplyDownloadedList(const AppServices& services, UpdateView& view, const Text& downloaded,
                         const std::stop_token& stop) {
  // A step added to the update is one more line here, with its UpdateStep for the view to show.
  const CleanedList cleaned = Clean(view, downloaded);
  Write(services.hosts, view, stop, cleaned.list);
  view.ShowOutcome({HostsCommand::kUpdate, cleaned.left_out});
}

CleanedList CleanIntoWorkingCopy(UpdateView& view, const Text& list_as_downloaded) {
  view.SetWorkingCopy(list_as_downloaded);
  // The cleaning the tests and the fuzzer check, each of its steps shown as it is done.
  return CleanDownloadedList(list_as_downloaded, &view);
}

}  // namespace hostwick
