#include "update/update_hosts.h"

#include <utility>

#include "download/download_hosts_list.h"
#include "update/constants.h"
#include "update/flush_dns.h"
#include "update/hosts_block.h"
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

}  // namespace

void UpdateHosts(UpdateServices services, UpdateView& view, std::stop_token stop) {
  ApplyHostsList(services, view,
                 DownloadHostsList(services.download, RequireUsableList, std::move(stop)));
}

void ApplyHostsList(UpdateServices services, UpdateView& view, const Text& list_as_downloaded) {
  const CleanedList cleaned = CleanIntoWorkingCopy(view, list_as_downloaded);
  MergeAndFlush(services.hosts, services.encoder, services.launcher, view, cleaned.list);
  view.SetStatus(UpdateSucceededText(cleaned.left_out));
}

CleanedList CleanIntoWorkingCopy(UpdateView& view, const Text& list_as_downloaded) {
  view.SetWorkingCopy(list_as_downloaded);
  // The cleaning the tests and the fuzzer check, each of its steps shown as it is done.
  return CleanDownloadedList(list_as_downloaded, &view);
}

void MergeAndFlush(HostsFileStore& hosts, CodePageEncoder& encoder, ProcessLauncher& launcher,
                   UpdateView& view, const Text& list) {
  // When another program changes the file between the read and the replace, its change is read
  // and merged once more rather than overwritten; a second change ends the update.
  try {
    MergeIntoHostsFile(hosts, encoder, view, list);
  } catch (const HostsFileChanged&) {
    MergeIntoHostsFile(hosts, encoder, view, list);
  }

  FlushDnsCache(launcher);
}

}  // namespace hostwick
