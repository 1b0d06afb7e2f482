#pragma once

#include "daily/daily_update.h"
#include "download/download_services.h"
#include "platform/address_prober.h"
#include "platform/code_page_encoder.h"
#include "platform/dns_client.h"
#include "platform/hosts_file_store.h"
#include "platform/process_launcher.h"

namespace hostwick {

// What the commands reach on the hosts file's side.
struct HostsServices {
  HostsFileStore& hosts;
  // The backup beside the hosts file; every change of the hosts file first writes it.
  HostsFileStore& backup;
  CodePageEncoder& encoder;   // the list into the hosts file's code page
  ProcessLauncher& launcher;  // the DNS flush, and the window's search page
};

// What proving the list's addresses reaches besides the download's clock and random source.
// Probes and DNS exchanges the proof gives up on go on using these, so they must live as long
// as the program does.
struct ProofServices {
  AddressProber& prober;
  DnsClient& dns;
};

// Everything the program reaches outside itself, made once at start-up (app/main_win.cpp) and
// handed whole to the window and to the command line; each part goes on as it is to the code
// that uses it. The download's services are used on other threads and must outlive any request
// the program gives up on.
struct AppServices {
  DownloadServices download;
  HostsServices hosts;
  DailyUpdateServices daily;
  ProofServices proof;
};

}  // namespace hostwick
