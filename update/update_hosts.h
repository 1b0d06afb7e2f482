#pragma once

#include "download/get_body.h"
#include "platform/hosts_file_store.h"
#include "platform/process_launcher.h"
#include "update/update_view.h"

namespace hostwick {

// Everything an update reaches outside itself.
struct UpdateServices {
  DownloadServices download;
  HostsFileStore& hosts;
  ProcessLauncher& launcher;
};

// Downloads the list, cleans it, checks that it holds both markers, merges it into the hosts
// file, starts the DNS flush and shows the success message. A Failure ends it at the step where
// it happens (a list without its markers fails before the hosts file is read): what ran before
// stays done and nothing after it runs.
void UpdateHosts(UpdateServices services, UpdateView& view);

}  // namespace hostwick
