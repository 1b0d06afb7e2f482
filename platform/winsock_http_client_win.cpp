// An HTTP/1.1 client of this program's own over Winsock and Schannel (platform/tls_connection.h).
// WinINet and WinHTTP under Wine can neither bound a response's headers nor end a pending call
// from another thread; here every wait is the request thread's own, in short ticks that look at
// the stop and the deadline, so a request ends within a tick of either and holds at most its
// headers' and its body's limits.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <winhttp.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/failure.h"
#include "platform/scoped_handle_win.h"
#include "platform/tls_connection.h"
#include "platform/win32_platform.h"

namespace hostwick {
namespace {

using Clock = std::chrono::steady_clock;

// Far more than any server sends before a hosts list; an answer's headers beyond it are refused.
constexpr size_t kMaxHeaderBytes = 64 * 1024;
// Redirects beyond this many are taken for a loop.
constexpr int kMaxRedirects = 5;

// WinINet's numbers for the same faults, which users and the failure report already know.
constexpr long kNameNotResolvedNumber = 12007;
constexpr long kUnrecognisedSchemeNumber = 12006;
constexpr long kInvalidUrlNumber = 12005;
constexpr long kCancelledNumber = 12017;
constexpr long kAbortedNumber = 12030;
constexpr long kHttpsToHttpNumber = 12040;
constexpr long kInvalidResponseNumber = 12152;
constexpr long kRedirectFailedNumber = 12156;

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
wchar_t Lower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c; }

bool SameLetters(TextView a, TextView b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
           return Lower(x) == Lower(y);
         });
}

// Server text as it may appear in a description: control characters become '?'.
Text Printable(std::string_view text) {
  Text printable;
  for (unsigned char c : text.substr(0, 300)) {
    // Read as Latin-1, 0x80 to 0x9F would be C1 control characters.
    printable.push_back(c < 0x20 || (c >= 0x7f && c < 0xa0) ? L'?' : static_cast<wchar_t>(c));
  }
  return printable;
}

Text Printable(TextView text) {
  Text printable(text.substr(0, 300));
  for (wchar_t& c : printable) {
    if (c < 0x20 || (c >= 0x7f && c < 0xa0)) c = L'?';
  }
  return printable;
}

std::string Narrow(TextView text) {
  std::string narrow;
  for (wchar_t c : text) narrow.push_back(static_cast<char>(c));
  return narrow;
}

// An absolute http or https address, taken apart.
struct Url {
  bool https = false;
  Text host;                 // without brackets
  unsigned short port = 0;
  Text authority;            // host and port as written in the Host header
  Text target;               // the path and query, "/" at least
};

Failure BadUrl(const Text& url) {
  return Failure(kInvalidUrlNumber, L"The address " + Printable(url) + L" cannot be used.");
}

// Takes `url` apart; anything but an absolute http(s) address without credentials is refused,
// so that no user name or password ever goes out.
Url ParseUrl(const Text& url) {
  const size_t colon = url.find(L"://");
  if (colon == Text::npos) throw BadUrl(url);
  const TextView scheme = TextView(url).substr(0, colon);
  Url parsed;
  if (SameLetters(scheme, L"https")) {
    parsed.https = true;
  } else if (!SameLetters(scheme, L"http")) {
    throw Failure(kUnrecognisedSchemeNumber,
                  L"The address " + Printable(url) + L" is neither http nor https.");
  }
  const size_t start = colon + 3;
  size_t end = url.find_first_of(L"/?#", start);
  if (end == Text::npos) end = url.size();
  const Text authority = url.substr(start, end - start);
  if (authority.empty() || authority.find(L'@') != Text::npos) throw BadUrl(url);
  size_t port_at = Text::npos;
  if (authority[0] == L'[') {
    const size_t close = authority.find(L']');
    if (close == Text::npos) throw BadUrl(url);
    parsed.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != L':') throw BadUrl(url);
      port_at = close + 2;
    }
  } else {
    const size_t port_colon = authority.find(L':');
    parsed.host = authority.substr(0, port_colon);
    if (port_colon != Text::npos) port_at = port_colon + 1;
  }
  parsed.port = parsed.https ? 443 : 80;
  if (port_at != Text::npos) {
    unsigned long port = 0;
    if (port_at >= authority.size()) throw BadUrl(url);
    for (size_t i = port_at; i < authority.size(); ++i) {
      if (authority[i] < L'0' || authority[i] > L'9' || port > 65535) throw BadUrl(url);
      port = port * 10 + (authority[i] - L'0');
    }
    if (port == 0 || port > 65535) throw BadUrl(url);
    parsed.port = static_cast<unsigned short>(port);
  }
  if (parsed.host.empty()) throw BadUrl(url);
  for (wchar_t c : parsed.host) {
    if (c <= L' ' || c >= 0x7f) throw BadUrl(url);
  }
  parsed.authority = authority;
  size_t target_end = url.find(L'#', end);
  if (target_end == Text::npos) target_end = url.size();
  parsed.target = url.substr(end, target_end - end);
  if (parsed.target.empty() || parsed.target[0] != L'/') parsed.target.insert(0, 1, L'/');
  return parsed;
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

// `location` from an answer to `base`, made absolute.
Text ResolveLocation(const Url& base, const Text& location) {
  size_t scheme_end = 0;
  while (scheme_end < location.size() &&
         (IsAsciiLetter(location[scheme_end]) ||
          (scheme_end > 0 && (location[scheme_end] == L'+' || location[scheme_end] == L'-' ||
                              location[scheme_end] == L'.' ||
                              (location[scheme_end] >= L'0' && location[scheme_end] <= L'9'))))) {
    ++scheme_end;
  }
  if (scheme_end > 0 && scheme_end < location.size() && location[scheme_end] == L':') {
    return location;
  }
  const Text origin = Text(base.https ? L"https:" : L"http:");
  if (location.rfind(L"//", 0) == 0) return origin + location;
  const Text root = origin + L"//" + base.authority;
  if (!location.empty() && location[0] == L'/') return root + location;
  Text path = base.target.substr(0, base.target.find(L'?'));
  if (!location.empty() && location[0] == L'?') return root + path + location;
  return root + path.substr(0, path.rfind(L'/') + 1) + location;
}

// Where a request goes first: straight to the server, or to a proxy.
struct Route {
  std::optional<Url> proxy;  // only host and port are used
  std::vector<IpAddress> addresses;  // of the proxy when there is one, else of the server
};

// One entry of a proxy list ("host:port", "https=host:port", "http://host:port") that serves
// `https` addresses, or nothing.
std::optional<Url> PickProxy(const Text& list, bool https) {
  std::optional<Url> plain;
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
      if (!SameLetters(TextView(entry).substr(0, equals), https ? L"https" : L"http")) continue;
      entry.erase(0, equals + 1);
      for_scheme = true;
    }
    if (entry.find(L"://") == Text::npos) entry.insert(0, L"http://");
    try {
      Url proxy = ParseUrl(entry);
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
bool Bypassed(const Text& bypass, const Text& host) {
  const auto matches = [](TextView pattern, TextView name) {
    // '*' stands for any run of characters; everything else is compared without case.
    size_t p = 0, n = 0, star = TextView::npos, resume = 0;
    while (n < name.size()) {
      if (p < pattern.size() && pattern[p] == L'*') {
        star = p++;
        resume = n;
      } else if (p < pattern.size() && Lower(pattern[p]) == Lower(name[n])) {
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
    if (SameLetters(entry, L"<local>")) {
      if (host.find(L'.') == Text::npos && host.find(L':') == Text::npos) return true;
    } else if (matches(entry, host)) {
      return true;
    }
  }
  return false;
}

struct GlobalTextTraits {
  using Handle = wchar_t*;
  static bool IsValid(wchar_t* text) { return text != nullptr; }
  static void Close(wchar_t* text) { ::GlobalFree(text); }
};
// Owns a string that WinHTTP allocated with GlobalAlloc.
using GlobalText = ScopedGeneric<GlobalTextTraits>;

struct WinHttpTraits {
  using Handle = HINTERNET;
  static bool IsValid(HINTERNET handle) { return handle != nullptr; }
  static void Close(HINTERNET handle) { ::WinHttpCloseHandle(handle); }
};
using WinHttpHandle = ScopedGeneric<WinHttpTraits>;

// The proxy the system's settings name for `url` (manual, or from a PAC file found by
// auto-detection or a configured address), or nothing for a direct connection.
std::optional<Url> SystemProxy(const Text& url, const Url& parsed) {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG settings{};
  if (!::WinHttpGetIEProxyConfigForCurrentUser(&settings)) return std::nullopt;
  const GlobalText auto_config_url(settings.lpszAutoConfigUrl);
  const GlobalText proxy(settings.lpszProxy);
  const GlobalText bypass(settings.lpszProxyBypass);
  if (settings.fAutoDetect || auto_config_url.IsValid()) {
    const WinHttpHandle session(
        ::WinHttpOpen(L"Hostwick", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0));
    WINHTTP_AUTOPROXY_OPTIONS options{};
    if (auto_config_url.IsValid()) {
      options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
      options.lpszAutoConfigUrl = auto_config_url.Get();
    }
    if (settings.fAutoDetect) {
      options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
      options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    WINHTTP_PROXY_INFO found{};
    if (session.IsValid() &&
        ::WinHttpGetProxyForUrl(session.Get(), url.c_str(), &options, &found)) {
      const GlobalText found_proxy(found.lpszProxy);
      const GlobalText found_bypass(found.lpszProxyBypass);
      if (found.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY || !found_proxy.IsValid()) {
        return std::nullopt;
      }
      if (found_bypass.IsValid() && Bypassed(found_bypass.Get(), parsed.host)) return std::nullopt;
      return PickProxy(found_proxy.Get(), parsed.https);
    }
    // No script was found or it failed: the manual settings apply, as in the system's clients.
  }
  if (!proxy.IsValid()) return std::nullopt;
  if (bypass.IsValid() && Bypassed(bypass.Get(), parsed.host)) return std::nullopt;
  return PickProxy(proxy.Get(), parsed.https);
}

// The route to `url`, looked up on a thread of its own. Neither GetAddrInfoW nor
// WinHttpGetProxyForUrl can be cancelled, so a stopped request does not wait for them: it
// leaves the lookup thread to finish alone. That costs a thread and a few kilobytes for as long
// as the system's resolver takes to give up on a name (its own timeouts, seconds at most,
// normally), never a socket of the request.
Route LookUpRoute(const Text& url, const Url& parsed, Clock::time_point deadline,
                  const std::stop_token& stop) {
  struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::optional<Route> route;
    std::optional<Failure> failure;
  };
  auto lookup = std::make_shared<Lookup>();
  std::thread([lookup, url, parsed] {
    std::optional<Route> route;
    std::optional<Failure> failure;
    try {
      Route found;
      found.proxy = SystemProxy(url, parsed);
      const Text& host = found.proxy ? found.proxy->host : parsed.host;
      if (const std::optional<IpAddress> literal = ParseIpAddress(host)) {
        found.addresses.push_back(*literal);
      } else {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        ADDRINFOW hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        ADDRINFOW* results = nullptr;
        const int error = ::GetAddrInfoW(host.c_str(), nullptr, &hints, &results);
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
        ::WSACleanup();
        if (found.addresses.empty()) {
          throw Failure(kNameNotResolvedNumber,
                        L"The name " + Printable(host) +
                            L" could not be resolved to an address (error " +
                            std::to_wstring(error) + L").");
        }
      }
      route = std::move(found);
    } catch (const Failure& f) {
      failure = f;
    } catch (...) {
      failure = Failure(kNameNotResolvedNumber, L"The name " + Printable(parsed.host) +
                                                    L" could not be looked up.");
    }
    const std::lock_guard lock(lookup->mutex);
    lookup->route = std::move(route);
    lookup->failure = std::move(failure);
    lookup->finished = true;
    lookup->done.notify_all();
  }).detach();

  std::unique_lock lock(lookup->mutex);
  while (!lookup->finished) {
    if (stop.stop_requested()) {
      throw Failure(kCancelledNumber, L"The request was cancelled.");
    }
    if (Clock::now() >= deadline) {
      throw Failure(kNoAnswerInTime,
                    L"The name " + Printable(parsed.host) + L" was not resolved in time.");
    }
    lookup->done.wait_for(lock, std::chrono::milliseconds(50));
  }
  if (lookup->failure) throw *lookup->failure;
  return std::move(*lookup->route);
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
      if (failure.outcome() == ConnectionOutcome::kStopped) throw;
      if (failure.outcome() == ConnectionOutcome::kTimedOut && Clock::now() >= limits.deadline) {
        throw;
      }
      last = failure;
    }
  }
  throw *last;
}

// An answer's status line and the headers this client acts on.
struct Head {
  long status = 0;
  std::optional<unsigned long long> content_length;
  bool chunked = false;
  std::optional<std::string> location;
};

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool SameLettersAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return Lower(static_cast<unsigned char>(x)) == Lower(static_cast<unsigned char>(y));
         });
}

// Reads an answer from one connection: its head, bounded, then its body, bounded.
class AnswerReader {
 public:
  AnswerReader(ByteStream& stream, const ConnectionLimits& limits, Text peer)
      : stream_(stream), limits_(limits), peer_(std::move(peer)) {}

  // The head of the next final answer (1xx answers are passed over).
  Head ReadHead() {
    for (;;) {
      size_t end;
      while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
        if (buffer_.size() > kMaxHeaderBytes) throw HeadersTooLarge();
        if (!Fill()) {
          throw Failure(kInvalidResponseNumber,
                        peer_ + L" closed the connection before its answer's headers ended.");
        }
      }
      if (end > kMaxHeaderBytes) throw HeadersTooLarge();
      const std::string head = buffer_.substr(0, end + 2);
      buffer_.erase(0, end + 4);
      Head parsed = ParseHead(head);
      if (parsed.status >= 100 && parsed.status < 200) continue;
      return parsed;
    }
  }

  // The body as `head` announces it, refused as soon as it passes `max_body`.
  Bytes ReadBody(const Head& head, size_t max_body) {
    Bytes body;
    if (head.status == 204 || head.status == 304) return body;
    if (head.chunked) {
      for (;;) {
        const std::string line = ReadLine();
        const std::string_view digits = Trim(std::string_view(line).substr(0, line.find(';')));
        unsigned long long size = 0;
        if (digits.empty()) throw Malformed(L"a chunk without its size");
        for (char c : digits) {
          const int value = c >= '0' && c <= '9'   ? c - '0'
                            : c >= 'a' && c <= 'f' ? c - 'a' + 10
                            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                   : -1;
          if (value < 0 || size > (1ull << 40)) throw Malformed(L"a chunk size that is no number");
          size = size * 16 + static_cast<unsigned>(value);
        }
        if (size == 0) break;
        if (size > max_body - body.size()) throw TooLarge(max_body);
        Take(body, static_cast<size_t>(size), /*announced=*/0);
        if (!ReadLine().empty()) throw Malformed(L"a chunk longer than its size");
      }
      // Trailers, bounded like the headers, end at an empty line.
      size_t trailers = 0;
      for (std::string line; !(line = ReadLine()).empty();) {
        trailers += line.size();
        if (trailers > kMaxHeaderBytes) throw HeadersTooLarge();
      }
      return body;
    }
    if (head.content_length) {
      if (*head.content_length > max_body) throw TooLarge(max_body);
      Take(body, static_cast<size_t>(*head.content_length), *head.content_length);
      return body;
    }
    // Neither length nor chunks: the body ends where the server closes the connection.
    for (;;) {
      if (buffer_.size() > max_body - body.size()) throw TooLarge(max_body);
      body += buffer_;
      buffer_.clear();
      if (!Fill()) return body;
    }
  }

 private:
  // Reads more into buffer_; false at the end of the stream.
  bool Fill() {
    char chunk[16 * 1024];
    const size_t got = stream_.Receive(chunk, sizeof(chunk), limits_);
    if (got == 0) return false;
    buffer_.append(chunk, got);
    return true;
  }

  // One line of a chunked body's framing, without its CRLF; bounded.
  std::string ReadLine() {
    size_t end;
    while ((end = buffer_.find("\r\n")) == std::string::npos) {
      if (buffer_.size() > 4096) throw Malformed(L"a chunk line without end");
      if (!Fill()) throw Broken(0, 0);
    }
    std::string line = buffer_.substr(0, end);
    buffer_.erase(0, end + 2);
    return line;
  }

  // Appends exactly `size` bytes of the stream to `body`.
  void Take(Bytes& body, size_t size, unsigned long long announced) {
    size_t left = size;
    for (;;) {
      const size_t now = std::min(left, buffer_.size());
      body.append(buffer_, 0, now);
      buffer_.erase(0, now);
      left -= now;
      if (left == 0) return;
      if (!Fill()) throw Broken(body.size(), announced);
    }
  }

  Head ParseHead(const std::string& head) {
    // "HTTP/1.x NNN reason"
    if (head.rfind("HTTP/1.", 0) != 0 || head.size() < 12 || head[8] != ' ' ||
        !std::all_of(head.begin() + 9, head.begin() + 12,
                     [](char c) { return c >= '0' && c <= '9'; })) {
      throw Malformed(L"an answer that is not HTTP (" +
                      Printable(std::string_view(head).substr(0, head.find('\r'))) + L")");
    }
    Head parsed;
    parsed.status = std::stol(head.substr(9, 3));
    size_t at = head.find("\r\n") + 2;
    while (at < head.size()) {
      const size_t end = head.find("\r\n", at);
      const std::string_view line = std::string_view(head).substr(at, end - at);
      at = end + 2;
      const size_t colon = line.find(':');
      if (colon == std::string_view::npos) continue;
      const std::string_view name = line.substr(0, colon);
      const std::string_view value = Trim(line.substr(colon + 1));
      if (SameLettersAscii(name, "content-length")) {
        if (value.empty() || value.size() > 18 ||
            !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
          throw Malformed(L"a length that is no number");
        }
        const unsigned long long length = std::stoull(std::string(value));
        if (parsed.content_length && *parsed.content_length != length) {
          throw Malformed(L"two different lengths");
        }
        parsed.content_length = length;
      } else if (SameLettersAscii(name, "transfer-encoding")) {
        const size_t last = value.rfind(',');
        const std::string_view coding =
            Trim(last == std::string_view::npos ? value : value.substr(last + 1));
        parsed.chunked = SameLettersAscii(coding, "chunked");
      } else if (SameLettersAscii(name, "location")) {
        parsed.location = std::string(value);
      }
    }
    // A chunked body's own framing decides its end, whatever length is also announced.
    if (parsed.chunked) parsed.content_length.reset();
    return parsed;
  }

  Failure HeadersTooLarge() const {
    return Failure(kAnswerTooLarge, L"The answer from " + peer_ + L" has headers longer than " +
                                        std::to_wstring(kMaxHeaderBytes / 1024) +
                                        L" KB, far more than any server needs; it was refused.");
  }
  Failure TooLarge(size_t max_body) const {
    return Failure(kAnswerTooLarge, L"The answer from " + peer_ + L" is larger than " +
                                        std::to_wstring(max_body / 1024) +
                                        L" KB, far larger than any hosts list; it was refused.");
  }
  Failure Malformed(TextView what) const {
    return Failure(kInvalidResponseNumber,
                   L"The answer from " + peer_ + L" cannot be read: it has " + Text(what) + L".");
  }
  Failure Broken(size_t got, unsigned long long announced) const {
    return Failure(kAbortedNumber,
                   announced ? L"The connection closed after " + std::to_wstring(got) + L" of " +
                                   std::to_wstring(announced) + L" bytes from " + peer_ +
                                   L" had arrived."
                             : L"The connection closed before the answer from " + peer_ +
                                   L" was complete.");
  }

  ByteStream& stream_;
  const ConnectionLimits& limits_;
  Text peer_;
  std::string buffer_;
};

bool IsRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One request and its answer over a fresh connection; follows nothing.
struct Exchange {
  Head head;
  Bytes body;
};

Exchange FetchOnce(const Text& url, const Url& parsed, const HttpRequestLimits& request_limits,
                   const ConnectionLimits& limits) {
  const Route route = LookUpRoute(url, parsed, limits.deadline, limits.stop);
  const Text peer = (parsed.https ? L"https://" : L"http://") + Printable(parsed.authority);
  std::unique_ptr<ByteStream> stream;
  std::string target = TargetBytes(parsed.target);
  if (route.proxy) {
    stream = ConnectAny(route.addresses, route.proxy->port, limits);
    const Text proxy_name = L"the proxy " + Printable(route.proxy->authority);
    if (parsed.https) {
      // A tunnel: TLS runs end to end with the server, checked as without a proxy.
      const std::string connect = "CONNECT " + Narrow(parsed.host.find(L':') != Text::npos
                                                          ? L"[" + parsed.host + L"]"
                                                          : parsed.host) +
                                  ":" + std::to_string(parsed.port) + " HTTP/1.1\r\nHost: " +
                                  Narrow(parsed.authority) + "\r\n\r\n";
      stream->Send(connect.data(), connect.size(), limits);
      AnswerReader tunnel(*stream, limits, proxy_name);
      const Head head = tunnel.ReadHead();
      if (head.status < 200 || head.status > 299) {
        throw Failure(head.status, proxy_name + L" refused to connect to " + peer + L" (status " +
                                       std::to_wstring(head.status) + L").");
      }
    } else {
      target = TargetBytes(L"http://" + parsed.authority + parsed.target);
    }
  } else {
    stream = ConnectAny(route.addresses, parsed.port, limits);
  }
  if (parsed.https) stream = StartTls(std::move(stream), parsed.host, limits);

  const std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + Narrow(parsed.authority) +
                              "\r\nUser-Agent: Hostwick\r\nAccept: */*\r\n"
                              "Accept-Encoding: identity\r\n"
                              // Every cache between here and the list is told to stay out.
                              "Pragma: no-cache\r\nCache-Control: no-cache\r\n"
                              "Connection: close\r\n\r\n";
  stream->Send(request.data(), request.size(), limits);
  AnswerReader reader(*stream, limits, peer);
  Exchange exchange;
  exchange.head = reader.ReadHead();
  if (IsRedirect(exchange.head.status) && exchange.head.location) return exchange;
  exchange.body = reader.ReadBody(exchange.head, request_limits.max_body);
  return exchange;
}

// Failures of a connection carry its number and words; a stop says only that it was stopped.
Failure Stopped() { return Failure(kCancelledNumber, L"The request was cancelled."); }

class WinsockHttpClient final : public HttpClient {
 public:
  using HttpClient::Get;
  HttpResponse Get(const Text& url, const HttpRequestLimits& limits) override {
    ConnectionLimits connection{Clock::time_point::max(), limits.stop};
    if (limits.timeout_ms != 0) {
      connection.deadline = Clock::now() + std::chrono::milliseconds(limits.timeout_ms);
    }
    Text address = url;
    for (int redirects = 0;; ++redirects) {
      const Url parsed = ParseUrl(address);
      Exchange exchange;
      try {
        exchange = FetchOnce(address, parsed, limits, connection);
      } catch (const ConnectionFailure& failure) {
        if (failure.outcome() == ConnectionOutcome::kStopped) throw Stopped();
        throw Failure(failure.number(),
                      L"The download of " + Printable(address) + L" failed: " +
                          failure.description());
      }
      if (IsRedirect(exchange.head.status) && exchange.head.location) {
        const Text location(exchange.head.location->begin(), exchange.head.location->end());
        const Text target = ResolveLocation(parsed, location);
        const Url next = ParseUrl(target);
        if (parsed.https && !next.https) {
          throw Failure(kHttpsToHttpNumber, L"The secure address " + Printable(address) +
                                                L" redirected to " + Printable(target) +
                                                L", which is not secure; the redirect was "
                                                L"refused.");
        }
        if (redirects >= kMaxRedirects) {
          throw Failure(kRedirectFailedNumber,
                        L"The download of " + Printable(url) + L" was redirected too many times.");
        }
        address = target;
        continue;
      }
      return HttpResponse{exchange.head.status, std::move(exchange.body)};
    }
  }
};

}  // namespace

std::unique_ptr<HttpClient> MakeWinsockHttpClient() {
  return std::make_unique<WinsockHttpClient>();
}

}  // namespace hostwick
