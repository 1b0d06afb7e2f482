#pragma once

// The parts of HTTP addressing that need no system: taking an address apart, resolving a
// redirect's target, and reading the system's proxy lists.

#include <optional>

#include "platform/text.h"

namespace hostwick {

// An absolute http or https address, taken apart.
struct HttpUrl {
  bool https = false;
  Text host;        // without the brackets of an IPv6 address
  unsigned short port = 0;
  Text authority;   // host and port as written in the address, for the Host header
  Text target;      // the path and query, "/" at least; no fragment
};

// Takes `url` apart; throws Failure (kInternetUnrecognizedScheme for another scheme,
// kInternetInvalidUrl otherwise) for anything but an absolute http(s) address with a host and
// without user name or password.
HttpUrl ParseHttpUrl(const Text& url);

// The redirect target `location` of an answer to `base`, made absolute.
Text ResolveRedirect(const HttpUrl& base, const Text& location);

// The proxy of a system proxy list ("host:port", "https=host:port;http=...", "http://host:port",
// separated by ';' or blanks) for an `https` or http address: an entry for the scheme first,
// else the first without one; nothing when none serves it.
std::optional<HttpUrl> PickProxy(const Text& list, bool https);

// Whether `host` is in the system's proxy bypass list `bypass`: "<local>" (names without a
// dot) and names with '*' for any run of characters, compared without case.
bool ProxyBypassed(const Text& bypass, const Text& host);

}  // namespace hostwick
