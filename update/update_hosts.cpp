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

  const Bytes current = ReadHostsFile(services.hosts);
  // Only the list is converted to the file's code page; the file's own bytes are merged as
  // they are, so comments in any encoding survive. The plan points into those bytes, so a
  // hosts file of tens of megabytes is written out without being copied first.
  const ByteMergePlan plan = PlanHostsMerge(current, services.hosts.Encode(list));

  if (plan.mode == WriteMode::kRewrite) {
    view.SetWorkingCopy(RemoveAll(RemoveAll(list, BlockStartMarker), BlockEndMarker));
    RewriteHostsFile(services.hosts, {plan.head, plan.middle, plan.tail});
  } else {
    AppendToHostsFile(services.hosts, plan.head, plan.middle);
  }

  FlushDnsCache(services.launcher);
  view.SetStatus(Text(SuccessMessage));
}

}  // namespace hostwick
