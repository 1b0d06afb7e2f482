#pragma once

#include "platform/text.h"

namespace hostwick {

// A finished HTTP exchange: the status code and the whole body.
struct HttpResponse {
  long status = 0;
  Bytes body;
};

// A synchronous HTTP client.
class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // Sends one GET of exactly `url`, with no credentials and no body, and waits for the
  // whole response; throws Failure when no response arrives.
  virtual HttpResponse Get(const Text& url) = 0;
};

}  // namespace hostwick
