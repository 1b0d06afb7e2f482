#pragma once

#include <functional>
#include <span>

#include "download/download_services.h"
#include "download/hosts_list_addresses.h"
#include "platform/stop.h"
#include "platform/text.h"

namespace hostwick {

// Told the host name of each address as it is asked, on the downloading thread.
using DownloadProgress = std::function<void(const Text& host)>;

// Throws Failure, saying why, when the decoded `list` is not the list asked for (the update's
// check is that it holds both of its markers).
using ListCheck = void (*)(TextView list);

// Asks `addresses` for the hosts list by MirrorRace's rules under `policy`, each request with
// its own cache-busting query on a thread of `services.work`, and returns the first usable answer
// (see UsableList) as text. Throws the race's Failure when every address fails, and
// Failure(kCancelled) soon after `stop` is requested; an exception other than a Failure ends
// the download as it is. Requests that no longer count are cancelled and left to end on their
// own, never waited for; they touch only state they share ownership of and services.http,
// which must outlive them.
Text DownloadHostsList(DownloadServices services, std::span<const TextView> addresses,
                       const RacePolicy& policy, ListCheck check, StopToken stop,
                       const DownloadProgress& progress = {});

// DownloadHostsList over HostsListAddresses under the default policy.
Text DownloadHostsList(DownloadServices services, ListCheck check, StopToken stop,
                       const DownloadProgress& progress = {});

// The list in `response`, or a Failure saying in a few words why it is not one: a body past
// `max_body` bytes, a status that is not 2xx, text that does not decode, or text that `check`
// refuses.
Text UsableList(TextDecoder& decoder, const HttpResponse& response, std::size_t max_body,
                ListCheck check);

// The host (and port, if any) of `url`.
Text HostOf(TextView url);

}  // namespace hostwick
