#pragma once

#include <cstddef>
#include <limits>

#include "platform/stop.h"
#include "platform/text.h"

namespace hostwick {

// A finished HTTP exchange: the status code and the whole body.
struct HttpResponse {
  long status = 0;
  Bytes body;

  // Whether the status is a success (2xx), the only kind whose body is what was asked for.
  bool Succeeded() const { return status >= 200 && status <= 299; }
};

// What bounds one request.
struct HttpRequestLimits {
  // Once stop is requested, the request ends with a Failure within a moment (a tenth of a
  // second or so), its connection closed.
  StopToken stop;
  // A body longer than this is refused as soon as it passes the mark.
  size_t max_body = std::numeric_limits<size_t>::max();
  // The whole request's time, redirects included, from the call to the body's end; 0 for none.
  unsigned timeout_ms = 0;
};

// A synchronous HTTP client, safe to use from several threads at once.
class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // Sends one GET of exactly `url`, with no credentials and no body, and waits for the
  // whole response within `limits`; throws Failure when no response arrives.
  virtual HttpResponse Get(const Text& url, const HttpRequestLimits& limits) = 0;
};

}  // namespace hostwick
