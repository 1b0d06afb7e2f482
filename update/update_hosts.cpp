#include "update/update_hosts.h"

#include "update/constants.h"
#include "update/hosts_block.h"
#include "update/hosts_file.h"
#include "update/remove_all.h"

namespace hostwick {

void UpdateHosts(UpdateServices services, UpdateView& view) {
  view.SetWorkingCopy(GetBody(services.download, HostsListUrl));

  // The two removals of CleanHostsList, each written back into the working copy.
  view.SetWorkingCopy(RemoveAll(view.WorkingCopy(), ProjectPageUrl));
  view.SetWorkingCopy(RemoveAll(view.WorkingCopy(), StarPrompt));

  const Text list = view.WorkingCopy();
  RequireListMarkers(list);

  Bytes current = ReadHostsFile(services.hosts);
  // Only the list is converted to the file's code page; the file's own bytes are merged as
  // they are, so comments in any encoding survive. The merge reuses the file's buffer, so a
  // hosts file of tens of megabytes is not copied once more.
  const ByteMergeOutcome outcome = MergeHostsBlockInPlace(current, services.hosts.Encode(list));

  if (outcome.mode == WriteMode::kRewrite) {
    view.SetWorkingCopy(RemoveAll(RemoveAll(list, BlockStartMarker), BlockEndMarker));
    RewriteHostsFile(services.hosts, outcome.text);
  } else {
    AppendToHostsFile(services.hosts, current, outcome.text);
  }

  FlushDnsCache(services.launcher);
  view.SetStatus(Text(SuccessMessage));
}

}  // namespace hostwick
