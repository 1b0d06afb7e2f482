// An HTTP/1.1 client of this program's own over Winsock and Schannel (net/byte_stream.h).
// WinINet and WinHTTP under Wine can neither bound a response's headers nor end a pending call
// from another thread; here every wait is the request thread's own and ends on the stop or the
// deadline, so a request ends within a moment of either and holds at most its headers' and its
// body's limits.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/http_answer.h"
#include "net/http_url.h"
#include "net/internet_error_numbers.h"
#include "net/net_win.h"
#include "net/scoped_socket_win.h"
#include "net/byte_stream.h"
#include "net/system_proxy_win.h"
#include "platform/background_work.h"
#include "platform/fan_out.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/scoped_handle_win.h"

namespace hostwick {
namespace {

using Clock = std::chrono::steady_clock;

// Redirects beyond this many are taken for a loop.
constexpr int kMaxRedirects = 5;

std::string Narrow(TextView text) {
  std::string narrow;
  for (wchar_t c : text) narrow.push_back(static_cast<char>(c));
  return narrow;
}

// The request line's target as bytes: what is not printable ASCII is percent-encoded as UTF-8.
std::string TargetBytes(const Text& target) {
  std::string bytes;
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, target.data(),
                                         static_cast<int>(target.size()), nullptr, 0, nullptr,
                                         nullptr);
  std::string utf8(static_cast<size_t>(std::max(size, 0)), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, target.data(), static_cast<int>(target.size()), utf8.data(),
                        size, nullptr, nullptr);
  for (unsigned char c : utf8) {
    if (c > 0x20 && c < 0x7f) {
      bytes.push_back(static_cast<char>(c));
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      bytes += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return bytes;
}

// Where a request goes first: straight to the server, or to a proxy.
struct Route {
  std::optional<HttpUrl> proxy;  // only host and port are used
  std::vector<IpAddress> addresses;  // of the proxy when there is one, else of the server
};

// The route to `url`, looked up on a thread of `work`. Neither GetAddrInfoW nor
// WinHttpGetProxyForUrl can be cancelled, so a stopped request does not wait for them: it
// leaves the lookup to finish alone, owned by `work`. That costs a thread and a few kilobytes
// for as long as the system's resolver takes to give up on a name (its own timeouts, seconds at
// most, normally), never a socket of the request.
Route LookUpRoute(BackgroundWork& work, hostwick::Clock& clock, const Text& url,
                  const HttpUrl& parsed, Clock::time_point deadline, const StopToken& stop) {
  struct Found {
    std::optional<Route> route;
    std::optional<Failure> failure;
  };
  FanOut<Found> lookup(clock, work);
  lookup.Start(1, [url, parsed](const StopToken&, const FanOut<Found>::Report& report) {
    std::optional<Route> route;
    std::optional<Failure> failure;
    try {
      Route found;
      found.proxy = SystemProxy(url, parsed);
      const Text& host = found.proxy ? found.proxy->host : parsed.host;
      if (const std::optional<IpAddress> literal = ParseIpAddress(host)) {
        found.addresses.push_back(*literal);
      } else {
        try {
          EnsureWinsock();
        } catch (const Failure&) {
          // The lookup below then fails, and says so.
        }
        ADDRINFOW hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        ADDRINFOW* results = nullptr;
        ::GetAddrInfoW(host.c_str(), nullptr, &hints, &results);
        for (ADDRINFOW* r = results; r; r = r->ai_next) {
          IpAddress address;
          if (r->ai_family == AF_INET) {
            std::memcpy(address.bytes.data(),
                        &reinterpret_cast<const sockaddr_in*>(r->ai_addr)->sin_addr, 4);
          } else if (r->ai_family == AF_INET6) {
            address.family = IpAddress::Family::kV6;
            std::memcpy(address.bytes.data(),
                        &reinterpret_cast<const sockaddr_in6*>(r->ai_addr)->sin6_addr, 16);
          } else {
            continue;
          }
          found.addresses.push_back(address);
        }
        if (results) ::FreeAddrInfoW(results);
        if (found.addresses.empty()) {
          throw Failure(kInternetNameNotResolved,
                        "The name could not be resolved to an address.");
        }
      }
      route = std::move(found);
    } catch (const Failure& f) {
      failure = f;
    } catch (...) {
      failure = Failure(kInternetNameNotResolved, "The name could not be looked up.");
    }
    report(0, Found{std::move(route), std::move(failure)});
  });

  const auto until =
      std::chrono::duration_cast<hostwick::Clock::Ticks>(deadline.time_since_epoch());
  switch (lookup.Wait(until, stop)) {
    case WaitEnd::kStopped:
      throw Failure(kInternetOperationCancelled, "The request was cancelled.");
    case WaitEnd::kTimeUp:
      throw Failure(kNoAnswerInTime,
                    "The name was not resolved in time.");
    case WaitEnd::kReady:
      break;
  }
  Found found = std::move(*lookup.Slots().front());
  if (found.failure) throw *found.failure;
  return std::move(*found.route);
}

// Connects to one of `addresses` in turn; a refused or unreachable address gives way to the
// next, each getting a fair share of the time left.
std::unique_ptr<ByteStream> ConnectAny(const std::vector<IpAddress>& addresses,
                                       unsigned short port, const ConnectionLimits& limits) {
  std::optional<ConnectionFailure> last;
  for (size_t i = 0; i < addresses.size(); ++i) {
    ConnectionLimits attempt = limits;
    const auto now = Clock::now();
    if (limits.deadline != Clock::time_point::max() && now < limits.deadline) {
      attempt.deadline = now + (limits.deadline - now) / static_cast<long>(addresses.size() - i);
    }
    try {
      return ConnectTcp(addresses[i], port, attempt);
    } catch (const ConnectionFailure& failure) {
      if (failure.fault() == NetFault::kStopped) throw;
      if (failure.fault() == NetFault::kTimedOut && Clock::now() >= limits.deadline) {
        throw;
      }
      last = failure;
    }
  }
  throw *last;
}

bool IsRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One request and its answer over a fresh connection; follows nothing.
struct Exchange {
  HttpHead head;
  Bytes body;
};

// Asks the proxy at the other end of `stream` for a tunnel to `parsed`'s server and returns
// the stream, which then reaches that server: the layer between TCP and TLS.
std::unique_ptr<ByteStream> OpenTunnel(std::unique_ptr<ByteStream> stream, const HttpUrl& parsed,
                                       const ConnectionLimits& limits) {
  const std::string connect =
      "CONNECT " +
      Narrow(parsed.host.find(L':') != Text::npos ? L"[" + parsed.host + L"]" : parsed.host) +
      ":" + std::to_string(parsed.port) + " HTTP/1.1\r\nHost: " + Narrow(parsed.authority) +
      "\r\n\r\n";
  stream->Send(connect.data(), connect.size(), limits);
  HttpAnswerReader tunnel(*stream, limits);
  const HttpHead head = tunnel.ReadHead();
  if (head.status < 200 || head.status > 299) {
    throw Failure(head.status, "The proxy refused the tunnel to the server.");
  }
  return stream;
}

Exchange FetchOnce(BackgroundWork& work, hostwick::Clock& clock, const Text& url,
                   const HttpUrl& parsed, const HttpRequestLimits& request_limits,
                   const ConnectionLimits& limits) {
  const Route route = LookUpRoute(work, clock, url, parsed, limits.deadline, limits.stop);
  // The layers, each over the one before: TCP to the server or the proxy, the proxy's tunnel
  // for a secure address, and TLS end to end with the server, checked as without a proxy.
  std::unique_ptr<ByteStream> stream =
      ConnectAny(route.addresses, route.proxy ? route.proxy->port : parsed.port, limits);
  std::string target = TargetBytes(parsed.target);
  if (route.proxy && parsed.https) {
    stream = OpenTunnel(std::move(stream), parsed, limits);
  } else if (route.proxy) {
    target = TargetBytes(L"http://" + parsed.authority + parsed.target);
  }
  if (parsed.https) stream = StartTls(std::move(stream), parsed.host, limits);

  const std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + Narrow(parsed.authority) +
                              "\r\nUser-Agent: Hostwick\r\nAccept: */*\r\n"
                              "Accept-Encoding: identity\r\n"
                              // Every cache between here and the list is told to stay out.
                              "Pragma: no-cache\r\nCache-Control: no-cache\r\n"
                              "Connection: close\r\n\r\n";
  stream->Send(request.data(), request.size(), limits);
  HttpAnswerReader reader(*stream, limits);
  Exchange exchange;
  exchange.head = reader.ReadHead();
  if (IsRedirect(exchange.head.status) && exchange.head.location) return exchange;
  exchange.body = reader.ReadBody(exchange.head, request_limits.max_body);
  return exchange;
}

class WinsockHttpClient final : public HttpClient {
 public:
  explicit WinsockHttpClient(BackgroundWork& work) : work_(work) {}

  HttpResponse Get(const Text& url, const HttpRequestLimits& limits) override {
    ConnectionLimits connection{Clock::time_point::max(), limits.stop};
    if (limits.timeout_ms != 0) {
      connection.deadline = Clock::now() + std::chrono::milliseconds(limits.timeout_ms);
    }
    Text address = url;
    for (int redirects = 0;; ++redirects) {
      const HttpUrl parsed = ParseHttpUrl(address);
      // A connection's failure goes on as it is: its kind's number is the request's.
      const Exchange exchange = FetchOnce(work_, *clock_, address, parsed, limits, connection);
      if (IsRedirect(exchange.head.status) && exchange.head.location) {
        const Text location(exchange.head.location->begin(), exchange.head.location->end());
        const Text target = ResolveRedirect(parsed, location);
        const HttpUrl next = ParseHttpUrl(target);
        if (parsed.https && !next.https) {
          throw Failure(kInternetHttpsToHttp,
                        "A secure address redirected to one that is not secure.");
        }
        if (redirects >= kMaxRedirects) {
          throw Failure(kInternetRedirectFailed,
                        "The download was redirected too many times.");
        }
        address = target;
        continue;
      }
      return HttpResponse{exchange.head.status, std::move(exchange.body)};
    }
  }

 private:
  BackgroundWork& work_;
  const std::unique_ptr<hostwick::Clock> clock_ = MakeSteadyClock();
};

}  // namespace

std::unique_ptr<HttpClient> MakeWinsockHttpClient(BackgroundWork& work) {
  return std::make_unique<WinsockHttpClient>(work);
}

}  // namespace hostwick
