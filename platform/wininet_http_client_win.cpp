#include <windows.h>

#include <wininet.h>

#include <cwchar>
#include <memory>
#include <string>
#include <utility>

#include "platform/failure.h"
#include "platform/scoped_handle_win.h"
#include "platform/win32_error_win.h"
#include "platform/win32_platform.h"

namespace hostwick {
namespace {

// Beyond this many redirects the server is taken to be looping.
constexpr int kMaxRedirects = 10;

// Both the address's own query and these flags keep every cache between here and the list out.
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                                INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_NO_UI |
                                // Redirects are followed here, so that none leaves https.
                                INTERNET_FLAG_NO_AUTO_REDIRECT;

struct InternetHandleTraits {
  using Handle = HINTERNET;
  static bool IsValid(HINTERNET handle) { return handle != nullptr; }
  static void Close(HINTERNET handle) { ::InternetCloseHandle(handle); }
};

// Owns one WinINet handle.
using ScopedInternetHandle = ScopedGeneric<InternetHandleTraits>;

bool HasScheme(const Text& url, TextView scheme) {
  if (url.size() < scheme.size()) return false;
  for (size_t i = 0; i < scheme.size(); ++i) {
    wchar_t c = url[i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != scheme[i]) return false;
  }
  return true;
}

DWORD StatusOf(HINTERNET request) {
  DWORD status = 0;
  DWORD size = sizeof(status);
  if (!::HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                        nullptr)) {
    throw LastErrorFailure(L"The server's answer had no status");
  }
  return status;
}

bool IsRedirect(DWORD status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The redirect's target, resolved against `base`; empty when the answer names none.
Text RedirectTarget(HINTERNET request, const Text& base) {
  DWORD size = 0;
  ::HttpQueryInfoW(request, HTTP_QUERY_LOCATION, nullptr, &size, nullptr);
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
  Text location(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(location.size() * sizeof(wchar_t));
  if (!::HttpQueryInfoW(request, HTTP_QUERY_LOCATION, location.data(), &size, nullptr)) return {};
  location.resize(size / sizeof(wchar_t));

  DWORD length = 0;
  ::InternetCombineUrlW(base.c_str(), location.c_str(), nullptr, &length, ICU_NO_ENCODE);
  Text combined(length + 1, L'\0');
  length = static_cast<DWORD>(combined.size());
  if (!::InternetCombineUrlW(base.c_str(), location.c_str(), combined.data(), &length,
                             ICU_NO_ENCODE)) {
    throw LastErrorFailure(L"The server redirected to an address that cannot be used, " +
                           location);
  }
  combined.resize(length);
  return combined;
}

// The length the server announced for the body, or -1 when it sent none (as for chunked bodies).
long long AnnouncedLength(HINTERNET request) {
  wchar_t value[32] = {};
  DWORD size = sizeof(value);
  if (!::HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, value, &size, nullptr)) return -1;
  wchar_t* end = nullptr;
  const long long length = std::wcstoll(value, &end, 10);
  return (end == value || length < 0) ? -1 : length;
}

Bytes ReadBody(HINTERNET request) {
  Bytes body;
  char buffer[64 * 1024];
  for (;;) {
    DWORD got = 0;
    if (!::InternetReadFile(request, buffer, sizeof(buffer), &got)) {
      throw LastErrorFailure(L"The answer could not be received whole");
    }
    if (got == 0) return body;
    body.append(buffer, got);
  }
}

class WinInetHttpClient final : public HttpClient {
 public:
  HttpResponse Get(const Text& url) override {
    // PRECONFIG applies the system's proxy settings, which many users need to reach GitHub.
    ScopedInternetHandle session(
        ::InternetOpenW(L"Hostwick", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session.IsValid()) throw LastErrorFailure(L"The Internet functions could not start");

    Text address = url;
    for (int redirects = 0;; ++redirects) {
      ScopedInternetHandle request(
          ::InternetOpenUrlW(session.Get(), address.c_str(), nullptr, 0, kRequestFlags, 0));
      if (!request.IsValid()) throw LastErrorFailure(L"The download of " + address + L" failed");
      const DWORD status = StatusOf(request.Get());
      if (IsRedirect(status)) {
        Text target = RedirectTarget(request.Get(), address);
        if (!target.empty()) {
          if (HasScheme(address, L"https:") && !HasScheme(target, L"https:")) {
            throw Failure(ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR,
                          L"The secure address " + address + L" redirected to " + target +
                              L", which is not secure; the redirect was refused.");
          }
          if (redirects >= kMaxRedirects) {
            throw Failure(ERROR_HTTP_REDIRECT_FAILED,
                          L"The download of " + url + L" was redirected too many times.");
          }
          address = std::move(target);
          continue;
        }
      }
      Bytes body = ReadBody(request.Get());
      // WinINet reports a connection that closes early as the body's end; half a list would
      // be merged as if it were the whole.
      const long long announced = AnnouncedLength(request.Get());
      if (announced >= 0 && static_cast<unsigned long long>(announced) != body.size()) {
        throw Failure(ERROR_INTERNET_CONNECTION_ABORTED,
                      L"The connection closed after " + std::to_wstring(body.size()) + L" of " +
                          std::to_wstring(announced) + L" bytes from " + address +
                          L" had arrived.");
      }
      return HttpResponse{static_cast<long>(status), std::move(body)};
    }
  }
};

}  // namespace

std::unique_ptr<HttpClient> MakeWinInetHttpClient() {
  return std::make_unique<WinInetHttpClient>();
}

}  // namespace hostwick
