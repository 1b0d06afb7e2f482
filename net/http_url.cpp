/*
 * Works on addresses purely as text, without touching the network. ParseHttpUrl splits an absolute
 * address into an HttpUrl or throws, and the other functions build on its result: ResolveRedirect
 * joins a location to the parsed base, and PickProxy parses each proxy entry with it.
 * ProxyBypassed compares a host with a list of patterns, split at semicolons, blanks and tabs like
 * the proxy list.
 */
#include "net/http_url.h"

#include <algorithm>

#include "net/internet_error_numbers.h"
#include "platform/failure.h"

namespace hostwick {
namespace {

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

Failure BadUrl() { return Failure(kInternetInvalidUrl, "The address cannot be used."); }

}  // namespace

// Takes `url` apart; anything but an absolute http(s) address without credentials is refused,
// so that no user name or password ever goes out.
HttpUrl ParseHttpUrl(const Text& url) {
  const size_t colon = url.find(L"://");
  if (colon == Text::npos) throw BadUrl();
  const TextView scheme = TextView(url).substr(0, colon);
  HttpUrl parsed;
  if (EqualsIgnoringAsciiCase(scheme, L"https")) {
    parsed.https = true;
  } else if (!EqualsIgnoringAsciiCase(scheme, L"http")) {
    throw Failure(kInternetUnrecognizedScheme, "The address is neither http nor https.");
  }
  const size_t start = colon + 3;
  size_t end = url.find_first_of(L"/?#", start);
  if (end == Text::npos) end = url.size();
  const Text authority = url.substr(start, end - start);
  // Only the authority is searched, so an '@' in the path or query is still allowed.
  if (authority.empty() || authority.find(L'@') != Text::npos) throw BadUrl();
  size_t port_at = Text::npos;
  // The brackets keep the colons of an IPv6 address apart from the port's: "[::1]:8080" gives the
  // host "::1" and `port_at` 6.
  if (authority[0] == L'[') {
    const size_t close = authority.find(L']');
    if (close == Text::npos) throw BadUrl();
    parsed.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != L':') throw BadUrl();
      port_at = close + 2;
    }
  } else {
    // The first colon starts the port, so an IPv6 address without brackets fails at the digit
    // check.
    const size_t port_colon = authority.find(L':');
    parsed.host = authority.substr(0, port_colon);
    if (port_colon != Text::npos) port_at = port_colon + 1;
  }
  parsed.port = parsed.https ? 443 : 80;
  if (port_at != Text::npos) {
    unsigned long port = 0;
    if (port_at >= authority.size()) throw BadUrl();
    for (size_t i = port_at; i < authority.size(); ++i) {
      // Checking the port before each further digit keeps it from overflowing. "999999" is refused
      // at its sixth digit, while "99999" passes the loop and is caught by the range check after
      // it.
      if (authority[i] < L'0' || authority[i] > L'9' || port > 65535) throw BadUrl();
      port = port * 10 + (authority[i] - L'0');
    }
    if (port == 0 || port > 65535) throw BadUrl();
    parsed.port = static_cast<unsigned short>(port);
  }
  if (parsed.host.empty()) throw BadUrl();
  for (wchar_t c : parsed.host) {
    // Leaves only visible ASCII, so an international name is accepted only in its ASCII form.
    if (c <= L' ' || c >= 0x7f) throw BadUrl();
  }
  // Kept as written, with brackets and port, because ResolveRedirect rebuilds addresses from it.
  parsed.authority = authority;
  // The fragment is cut off, as it is not part of a request.
  size_t target_end = url.find(L'#', end);
  if (target_end == Text::npos) target_end = url.size();
  parsed.target = url.substr(end, target_end - end);
  if (parsed.target.empty() || parsed.target[0] != L'/') parsed.target.insert(0, 1, L'/');
  return parsed;
}

// `location` from an answer to `base`, made absolute.
Text ResolveRedirect(const HttpUrl& base, const Text& location) {
  size_t scheme_end = 0;
  while (scheme_end < location.size() &&
         (IsAsciiLetter(location[scheme_end]) ||
          (scheme_end > 0 && (location[scheme_end] == L'+' || location[scheme_end] == L'-' ||
                              location[scheme_end] == L'.' ||
                              (location[scheme_end] >= L'0' && location[scheme_end] <= L'9'))))) {
    ++scheme_end;
  }
  // A location with any scheme is returned as it is, "mailto:x" too; whether it can be requested
  // is for ParseHttpUrl to decide. In "a/b:c" the scan stops at the slash, so that one is
  // relative.
  if (scheme_end > 0 && scheme_end < location.size() && location[scheme_end] == L':') {
    return location;
  }
  const Text origin = Text(base.https ? L"https:" : L"http:");
  if (location.rfind(L"//", 0) == 0) return origin + location;
  const Text root = origin + L"//" + base.authority;
  if (!location.empty() && location[0] == L'/') return root + location;
  // For the target "/a/b?x=1" the path is "/a/b": the location "?y=2" gives "/a/b?y=2", and "c"
  // replaces the last segment, giving "/a/c".
  Text path = base.target.substr(0, base.target.find(L'?'));
  if (!location.empty() && location[0] == L'?') return root + path + location;
  return root + path.substr(0, path.rfind(L'/') + 1) + location;
}

// One entry of a proxy list ("host:port", "https=host:port", "http://host:port") that serves
// `https` addresses, or nothing.
std::optional<HttpUrl> PickProxy(const Text& list, bool https) {
  // The first usable entry without a scheme prefix, held back because a later one naming the
  // scheme wins: "p1:8080 https=p2:3128" gives p2 for https and p1 for http.
  std::optional<HttpUrl> plain;
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find_first_of(L"; \t", at);
    if (end == Text::npos) end = list.size();
    Text entry = list.substr(at, end - at);
    at = end + 1;
    if (entry.empty()) continue;
    const size_t equals = entry.find(L'=');
    bool for_scheme = false;
    if (equals != Text::npos) {
      if (!EqualsIgnoringAsciiCase(TextView(entry).substr(0, equals), https ? L"https" : L"http")) continue;
      entry.erase(0, equals + 1);
      for_scheme = true;
    }
    if (entry.find(L"://") == Text::npos) entry.insert(0, L"http://");
    try {
      HttpUrl proxy = ParseHttpUrl(entry);
      if (entry.find(L':', entry.find(L"://") + 3) == Text::npos) proxy.port = 80;
      if (for_scheme) return proxy;
      if (!plain) plain = std::move(proxy);
    } catch (const Failure&) {
      // An entry that cannot be used is passed over, as the system's own clients do.
    }
  }
  return plain;
}

// Whether `host` is in the proxy bypass list `bypass` ("<local>", names with '*').
bool ProxyBypassed(const Text& bypass, const Text& host) {
  const auto matches = [](TextView pattern, TextView name) {
    // '*' stands for any run of characters; everything else is compared without case.
    size_t p = 0, n = 0, star = TextView::npos, resume = 0;
    // On a mismatch the latest '*' takes one more character and matching resumes behind it. For
    // "*.a.b" and "x.a.a.b" the try at the first dot fails at the second "a", and the one at the
    // second dot succeeds.
    while (n < name.size()) {
      if (p < pattern.size() && pattern[p] == L'*') {
        star = p++;
        resume = n;
      } else if (p < pattern.size() && LowerAsciiLetter(pattern[p]) == LowerAsciiLetter(name[n])) {
        ++p;
        ++n;
      } else if (star != TextView::npos) {
        p = star + 1;
        n = ++resume;
      } else {
        return false;
      }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
  };
  size_t at = 0;
  while (at < bypass.size()) {
    size_t end = bypass.find_first_of(L"; \t", at);
    if (end == Text::npos) end = bypass.size();
    const TextView entry = TextView(bypass).substr(at, end - at);
    at = end + 1;
    if (entry.empty()) continue;
    if (EqualsIgnoringAsciiCase(entry, L"<local>")) {
      // A local name has no dot; the colon test keeps out IPv6 addresses such as "::1", which have
      // none either.
      if (host.find(L'.') == Text::npos && host.find(L':') == Text::npos) return true;
    } else if (matches(entry, host)) {
      return true;
    }
  }
  return false;
}

}  // namespace hostwick
