#pragma once

#include <stop_token>

#include "download/download_services.h"
#include "platform/code_page_encoder.h"
#include "platform/hosts_file_store.h"
#include "platform/process_launcher.h"
#include "update/list_grammar.h"
#include "update/update_view.h"

namespace hostwick {

// Everything an update reaches outside itself.
struct UpdateServices {
  DownloadServices download;
  HostsFileStore& hosts;
  CodePageEncoder& encoder;  // the list into the hosts file's code page
  ProcessLauncher& launcher;
};

// Downloads the list (DownloadHostsList, from the first of its addresses to answer usably),
// cleans it, checks that it holds both markers, merges it into the hosts file, starts the DNS
// flush and shows the success message. A Failure ends it at the step where it happens (a list
// without its markers fails before the hosts file is read): what ran before stays done and
// nothing after it runs. Once `stop` is requested during the download, it ends with Failure(kCancelled) and
// the hosts file untouched.
void UpdateHosts(UpdateServices services, UpdateView& view, std::stop_token stop = {});

// The update's steps after the download, for `list` as it arrived: the same working-copy writes,
// file writes, flush and status as UpdateHosts, which it finishes. It is CleanIntoWorkingCopy,
// MergeAndFlush and the success message, in one go.
void ApplyHostsList(UpdateServices services, UpdateView& view, const Text& list);

// ApplyHostsList's first steps, on the view's thread: the list into the working copy and
// CleanDownloadedList's steps shown there; returns the cleaned list and how many of its lines
// were left out. Throws as CleanDownloadedList does, before the hosts file is read.
CleanedList CleanIntoWorkingCopy(UpdateView& view, const Text& list_as_downloaded);

// ApplyHostsList's steps after those, which wait on the disk and on a process start: the merge
// into the hosts file (once more if another program changed it meanwhile) and the flush. `view`
// gets the working-copy write of a rewrite, and may pass it on to the view's thread.
void MergeAndFlush(HostsFileStore& hosts, CodePageEncoder& encoder, ProcessLauncher& launcher,
                   UpdateView& view, const Text& list);

}  // namespace hostwick
