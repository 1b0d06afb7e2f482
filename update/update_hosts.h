#pragma once

#include <stop_token>

#include "platform/text.h"
#include "update/app_services.h"
#include "update/update_view.h"

namespace hostwick {

// The update, the one sequence that the window's button, "/update" and the daily task all run:
// downloads the list (DownloadHostsList, from the first of its addresses to answer usably),
// cleans it in the working copy and checks that it holds both markers, merges it into the hosts
// file keeping the file it replaces as the backup (once more if another program changed the
// file meanwhile), starts the DNS flush and shows the success message. The list goes from step
// to step as data. A Failure ends it at the step where it happens (a list without its markers
// fails before the hosts file is read): what ran before stays done and nothing after it runs.
// Once `stop` is requested before the write, or the view gives the write up, it ends with
// Failure(kCancelled) and the hosts file untouched.
void UpdateHosts(const AppServices& services, UpdateView& view, std::stop_token stop = {});

// The update's cleaning: the list into the working copy, then each of kListRemovals taken out of
// it in turn and the result written there again; returns the cleaned list. The update then
// checks it for its markers.
Text CleanIntoWorkingCopy(UpdateView& view, const Text& list_as_downloaded);

}  // namespace hostwick
