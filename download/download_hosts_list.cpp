#include "download/download_hosts_list.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "download/cache_buster.h"
#include "download/mirror_race.h"
#include "platform/background_work.h"
#include "platform/failure.h"

namespace hostwick {
namespace {

// What one request came back with: an answer, a Failure, or an exception of another kind.
struct Arrival {
  std::size_t index = 0;
  std::optional<HttpResponse> response;
  std::optional<Failure> failure;
  std::exception_ptr error;
};

// Owned jointly by the race and each of its requests, so that a request given up long ago
// still has somewhere harmless to put its answer.
struct SharedState {
  std::shared_ptr<WorkSignal> signal = std::make_shared<WorkSignal>();
  std::vector<Arrival> arrivals;
};

void StartRequest(std::shared_ptr<SharedState> shared, HttpClient& http, BackgroundWork& work,
                  std::size_t index, Text address, HttpRequestLimits limits) {
  work.Start([shared = std::move(shared), &http, index, address = std::move(address),
              limits = std::move(limits)](const StopToken&) {
    Arrival arrival{index, std::nullopt, std::nullopt, nullptr};
    try {
      arrival.response.emplace(http.Get(address, limits));
    } catch (const Failure& failure) {
      arrival.failure.emplace(failure);
    } catch (...) {
      arrival.error = std::current_exception();
    }
    const std::lock_guard lock(shared->signal->mutex);
    shared->arrivals.push_back(std::move(arrival));
    shared->signal->changed.notify_all();
  });
}

}  // namespace

Text HostOf(TextView url) {
  const size_t scheme = url.find(L"://");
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

  auto shared = std::make_shared<SharedState>();
  SharedState& state = *shared;
  std::unique_lock lock(state.signal->mutex);
  for (;;) {
    if (stop.StopRequested()) {
      lock.unlock();
      stop_requests();
      throw Failure(kCancelled, "The download of the hosts list was cancelled.");
    }
    std::vector<Arrival> arrived = std::move(state.arrivals);
    state.arrivals.clear();
    lock.unlock();

    try {
      for (Arrival& arrival : arrived) {
        if (arrival.error) std::rethrow_exception(arrival.error);
        if (arrival.failure) {
          race.Failed(arrival.index, *arrival.failure);
          continue;
        }
        try {
          lists[arrival.index] =
              UsableList(services.decoder, *arrival.response, policy.max_body, check);
          race.Succeeded(arrival.index);
        } catch (const Failure& failure) {
          race.Failed(arrival.index, failure);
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
      StartRequest(shared, services.http, services.work, index, std::move(address),
                   HttpRequestLimits{requests[index].Token(), policy.max_body,
                                     static_cast<unsigned>(policy.attempt_limit.count())});
    }
    if (race.winner()) {
      stop_requests();
      return std::move(lists[*race.winner()]);
    }
    if (race.failure()) {
      stop_requests();
      throw *race.failure();
    }

    lock.lock();
    // Whatever ends the wait, the loop's top looks at it again.
    WaitForWork(services.clock, lock, state.signal, *race.NextWake(), stop,
                [&] { return !state.arrivals.empty(); });
  }
}

Text DownloadHostsList(DownloadServices services, ListCheck check, StopToken stop,
                       const DownloadProgress& progress) {
  return DownloadHostsList(services, HostsListAddresses, RacePolicy{}, check, std::move(stop),
                           progress);
}

}  // namespace hostwick
