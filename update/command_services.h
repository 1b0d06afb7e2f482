#pragma once

#include "download/download_services.h"
#include "net/proxy_routes.h"
#include "platform/code_page_encoder.h"
#include "platform/hosts_file_store.h"
#include "platform/process_launcher.h"
#include "proof/proof_services.h"

namespace hostwick {

// What the commands reach on the hosts file's side.
struct HostsServices {
  HostsFileStore& hosts;
  // The backup beside the hosts file; every change of the hosts file first writes it.
  HostsFileStore& backup;
  CodePageEncoder& encoder;   // the list into the hosts file's code page
  ProcessLauncher& launcher;  // the DNS flush, and the window's search page
};

// What the commands on the hosts file reach outside the program: the download, the hosts file,
// the proof, and the system's proxy settings that the outcome tells of. The download's, the
// proof's and the proxy settings' services are used on other threads and must outlive any
// request, probe or question the program gives up on.
struct CommandServices {
  DownloadServices download;
  HostsServices hosts;
  ProofServices proof;
  ProxyRoutes& proxy;
};

}  // namespace hostwick
