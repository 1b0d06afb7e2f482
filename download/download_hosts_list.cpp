#include "download/download_hosts_list.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "download/cache_buster.h"
#include "download/mirror_race.h"
#include "platform/fan_out.h"
#include "platform/failure.h"

namespace hostwick {
namespace {

// What one request came back with: an answer, a Failure, or an exception of another kind.
struct Arrival {
  // The download loop looks at error, then at failure, and otherwise reads response unchecked, so
  // one of the three must be set.
  std::optional<HttpResponse> response;
  std::optional<Failure> failure;
  std::exception_ptr error;
};

// One request of the race, reported as its piece's only slot. It stops on its own stop, which
// the race requests, not on the fan's: the race says when each request is no longer wanted.
FanOut<Arrival>::Piece Request(HttpClient& http, Text address, HttpRequestLimits limits) {
  return [&http, address = std::move(address), limits = std::move(limits)](
             const StopToken&, const FanOut<Arrival>::Report& report) {
    Arrival arrival;
    try {
      arrival.response.emplace(http.Get(address, limits));
    } catch (const Failure& failure) {
      arrival.failure.emplace(failure);
    } catch (...) {
      arrival.error = std::current_exception();
    }
    report(0, std::move(arrival));
  };
}

}  // namespace

Text HostOf(TextView url) {
  const size_t scheme = url.find(L"://");
  // After the scheme https the "://" is found at 5 and the host begins at 8; without a scheme it
  // begins at 0.
  const size_t begin = scheme == TextView::npos ? 0 : scheme + 3;
  const size_t end = url.find_first_of(L"/?#", begin);
  return Text(url.substr(begin, end == TextView::npos ? TextView::npos : end - begin));
}

Text UsableList(TextDecoder& decoder, const HttpResponse& response, std::size_t max_body,
                ListCheck check) {
  if (response.body.size() > max_body) {
    throw Failure(kAnswerTooLarge, "The answer is larger than any hosts list.");
  }
  // An error page decoded as the list would be merged into the hosts file.
  if (!response.Succeeded()) {
    throw Failure::HttpStatus(response.status, "The answer's status is not a success.");
  }
  Text list = decoder.Decode(response.body, L"UTF-8");
  check(list);
  return list;
}

Text DownloadHostsList(DownloadServices services, std::span<const TextView> addresses,
                       const RacePolicy& policy, ListCheck check, StopToken stop,
                       const DownloadProgress& progress) {
  std::vector<Text> hosts;
  for (TextView address : addresses) hosts.push_back(HostOf(address));
  MirrorRace race(hosts, policy, services.clock.Now());
  std::vector<StopSource> requests(addresses.size());
  std::vector<Text> lists(addresses.size());
  auto stop_requests = [&requests] {
    for (StopSource& request : requests) request.RequestStop();
  };

  FanOut<Arrival> fan(services.clock, services.work);
  std::vector<std::size_t> mirror_of;  // per slot of the fan: the mirror its request asks
  std::vector<bool> seen;              // per slot: whether its arrival was looked at
  for (;;) {
    if (stop.StopRequested()) {
      stop_requests();
      throw Failure(kCancelled, "The download of the hosts list was cancelled.");
    }
    std::vector<std::optional<Arrival>> slots = fan.Slots();
    try {
      for (std::size_t slot = 0; slot < slots.size(); ++slot) {
        if (!slots[slot] || seen[slot]) continue;
        seen[slot] = true;
        Arrival& arrival = *slots[slot];
        const std::size_t index = mirror_of[slot];
        if (arrival.error) std::rethrow_exception(arrival.error);
        if (arrival.failure) {
          race.Failed(index, *arrival.failure);
          continue;
        }
        try {
          lists[index] = UsableList(services.decoder, *arrival.response, policy.max_body, check);
          race.Succeeded(index);
        } catch (const Failure& failure) {
          race.Failed(index, failure);
        }
      }
    } catch (...) {
      stop_requests();
      throw;
    }

    const MirrorRace::Actions actions = race.Update(services.clock.Now());
    for (std::size_t index : actions.stop) requests[index].RequestStop();
    for (std::size_t index : actions.start) {
      Text address = RequestAddress(addresses[index],
                                    CacheBustingNumber(services.random.NextSingle()));
      if (progress) progress(hosts[index]);
      fan.Start(1, Request(services.http, std::move(address),
                           HttpRequestLimits{requests[index].Token(), policy.max_body,
                                             static_cast<unsigned>(policy.attempt_limit.count())}));
      mirror_of.push_back(index);
      seen.push_back(false);
    }
    if (race.winner()) {
      stop_requests();
      return std::move(lists[*race.winner()]);
    }
    if (race.failure()) {
      stop_requests();
      throw *race.failure();
    }

    // Whatever ends the wait, the loop's top looks at it again.
    fan.WaitUntil(*race.NextWake(), stop, [&](const std::vector<std::optional<Arrival>>& now) {
      for (std::size_t slot = 0; slot < now.size(); ++slot) {
        if (now[slot] && !seen[slot]) return true;
      }
      return false;
    });
  }
}

Text DownloadHostsList(DownloadServices services, ListCheck check, StopToken stop,
                       const DownloadProgress& progress) {
  return DownloadHostsList(services, HostsListAddresses, RacePolicy{}, check, std::move(stop),
                           progress);
}

}  // namespace hostwick
