#pragma once

#include "hosts/list_grammar.h"
#include "platform/stop.h"
#include "platform/text.h"
#include "update/command_services.h"
#include "update/update_view.h"

namespace hostwick {

// The update, the one sequence that the window's button, "/update" and the daily task all run:
// downloads the list (DownloadHostsList, from the first of its addresses to answer usably),
// cleans it and checks that it holds both markers, pins each name to its
// fastest verified address (ProveList; a proof that fails leaves the list as it is), merges it
// into the hosts file keeping the file it replaces as the backup (once more if another program
// changed the file meanwhile), starts the DNS flush and shows its outcome with what the proof
// found and whether the system's proxy settings send GitHub through a proxy (ShowOutcome). The list goes from step to step as data. A Failure ends it at the step where it happens (a list without its markers
// fails before the hosts file is read): what ran before stays done and nothing after it runs.
// Once `stop` is requested before the write, or the view gives the write up, it ends with
// Failure(kCancelled) and the hosts file untouched.
void UpdateHosts(const CommandServices& services, UpdateView& view, StopToken stop = {});

// The check: probes the names and addresses of the hosts file's block, with DNS's answers as
// their challengers, without writing anything, and shows the table (ShowCheck). Throws
// Failure(kCancelled) soon after `stop` is requested.
void CheckHostsFile(const CommandServices& services, UpdateView& view, const StopToken& stop = {});

// The re-proof, which "/refresh" and every automatic run start with: probes the pins of the
// hosts file's block with DNS's answers as their challengers, as the check does, and decides
// (DecideRefresh). When every page name's pin stands, it shows the outcome and leaves the hosts
// file, its backup and the DNS cache alone, with no download; otherwise (a pin failed or is
// beaten, there is no block, or the probing failed) it runs UpdateHosts. Either way the
// outcome carries the decision. Throws as UpdateHosts does, and Failure(kCancelled) soon after
// `stop` is requested while it probes.
void RefreshHosts(const CommandServices& services, UpdateView& view, StopToken stop = {});

}  // namespace hostwick
