#include <windows.h>

#include <wininet.h>

#include <cwchar>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "platform/failure.h"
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

Failure Cancelled() {
  return Failure(ERROR_INTERNET_OPERATION_CANCELLED, L"The request was cancelled.");
}

// The handles of one request, and the one way to call WinINet with them. A stop closes them
// from the stopping thread, which is what frees a blocked call where WinINet allows it (a
// stalled TLS handshake under Wine it does not). After a stop the request makes no further
// call at all, not even to close a handle: WinINet hands a freed handle's value to the next
// handle it opens, which may be another request's.
class RequestHandles {
 public:
  RequestHandles() = default;
  RequestHandles(const RequestHandles&) = delete;
  RequestHandles& operator=(const RequestHandles&) = delete;
  ~RequestHandles() { CloseAll(); }

  // Runs `call`, which calls WinINet, unless the request has been stopped; throws Cancelled()
  // when it was stopped before the call or during it. `call` returns its result and the thread's
  // last error as they were at its end.
  template <typename Call>
  auto Run(Call call) {
    {
      const std::lock_guard lock(mutex_);
      if (stopped_) throw Cancelled();
    }
    auto result = call();
    const DWORD error = ::GetLastError();
    {
      const std::lock_guard lock(mutex_);
      if (stopped_) throw Cancelled();
    }
    ::SetLastError(error);
    return result;
  }

  // Adds a handle just opened by Run; it is closed with the others.
  void Own(HINTERNET handle) {
    const std::lock_guard lock(mutex_);
    if (handle) handles_.push_back(handle);
  }

  // Closes the last handle added, once it is done with.
  void CloseLast() {
    const std::lock_guard lock(mutex_);
    if (stopped_ || handles_.empty()) return;
    ::InternetCloseHandle(handles_.back());
    handles_.pop_back();
  }

  // Leaves every handle open, never to be used again; the request's calls end with Cancelled().
  // Wine's WinINet, closing a request whose body has not been read to its end, first reads the
  // rest to keep the connection, so closing the request of a body without end never returns.
  // Left open, the connection stalls once its buffers are full and goes with the process.
  void Abandon() {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    handles_.clear();
  }

  // Closes every handle, the newest first; the request's calls end with Cancelled().
  void CloseAll() {
    const std::lock_guard lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
    for (auto it = handles_.rbegin(); it != handles_.rend(); ++it) ::InternetCloseHandle(*it);
    handles_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<HINTERNET> handles_;
  bool stopped_ = false;
};

bool HasScheme(const Text& url, TextView scheme) {
  if (url.size() < scheme.size()) return false;
  for (size_t i = 0; i < scheme.size(); ++i) {
    wchar_t c = url[i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != scheme[i]) return false;
  }
  return true;
}

DWORD StatusOf(RequestHandles& handles, HINTERNET request) {
  DWORD status = 0;
  DWORD size = sizeof(status);
  if (!handles.Run([&] {
        return ::HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                                &size, nullptr);
      })) {
    throw LastErrorFailure(L"The server's answer had no status");
  }
  return status;
}

bool IsRedirect(DWORD status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The redirect's target, resolved against `base`; empty when the answer names none.
Text RedirectTarget(RequestHandles& handles, HINTERNET request, const Text& base) {
  DWORD size = 0;
  handles.Run([&] { return ::HttpQueryInfoW(request, HTTP_QUERY_LOCATION, nullptr, &size, nullptr); });
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
  Text location(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(location.size() * sizeof(wchar_t));
  if (!handles.Run([&] {
        return ::HttpQueryInfoW(request, HTTP_QUERY_LOCATION, location.data(), &size, nullptr);
      })) {
    return {};
  }
  // What the server sent goes into the address followed and into the messages that name it; a
  // control character there is no part of a usable address, and in a message it could fake a
  // line of its own or rewrite the console.
  location = ReplaceControlCharacters(location.substr(0, size / sizeof(wchar_t)));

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
long long AnnouncedLength(RequestHandles& handles, HINTERNET request) {
  wchar_t value[32] = {};
  DWORD size = sizeof(value);
  if (!handles.Run([&] {
        return ::HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, value, &size, nullptr);
      })) {
    return -1;
  }
  wchar_t* end = nullptr;
  const long long length = std::wcstoll(value, &end, 10);
  return (end == value || length < 0) ? -1 : length;
}

Failure TooLarge(const Text& address, size_t max_body) {
  return Failure(kAnswerTooLarge, L"The answer from " + address + L" is larger than " +
                                      std::to_wstring(max_body / 1024) +
                                      L" KB, far larger than any hosts list; it was refused.");
}

// Reads the body, refusing it as soon as it passes `max_body` bytes.
Bytes ReadBody(RequestHandles& handles, HINTERNET request, const Text& address,
               size_t max_body) {
  Bytes body;
  char buffer[64 * 1024];
  for (;;) {
    DWORD got = 0;
    if (!handles.Run([&] { return ::InternetReadFile(request, buffer, sizeof(buffer), &got); })) {
      throw LastErrorFailure(L"The answer could not be received whole");
    }
    if (got == 0) return body;
    if (got > max_body - body.size()) {
      handles.Abandon();
      throw TooLarge(address, max_body);
    }
    body.append(buffer, got);
  }
}

void SetTimeouts(HINTERNET session, unsigned timeout_ms) {
  if (timeout_ms == 0) return;
  // Not every WinINet honours these (Wine's does not in a stalled handshake), so the caller
  // enforces its own limit as well; these only spare a thread that is waited for no longer.
  DWORD value = timeout_ms;
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                       INTERNET_OPTION_RECEIVE_TIMEOUT}) {
    ::InternetSetOptionW(session, option, &value, sizeof(value));
  }
}

HttpResponse Fetch(RequestHandles& handles, const Text& url, const HttpRequestLimits& limits) {
  // PRECONFIG applies the system's proxy settings, which many users need to reach GitHub.
  HINTERNET session = handles.Run(
      [] { return ::InternetOpenW(L"Hostwick", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0); });
  if (!session) throw LastErrorFailure(L"The Internet functions could not start");
  handles.Own(session);
  handles.Run([&] {
    SetTimeouts(session, limits.timeout_ms);
    return 0;
  });

  Text address = url;
  for (int redirects = 0;; ++redirects) {
    HINTERNET request = handles.Run([&] {
      return ::InternetOpenUrlW(session, address.c_str(), nullptr, 0, kRequestFlags, 0);
    });
    if (!request) throw LastErrorFailure(L"The download of " + address + L" failed");
    handles.Own(request);
    const DWORD status = StatusOf(handles, request);
    if (IsRedirect(status)) {
      Text target = RedirectTarget(handles, request, address);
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
        handles.CloseLast();
        continue;
      }
    }
    const long long announced = AnnouncedLength(handles, request);
    if (announced >= 0 && static_cast<unsigned long long>(announced) > limits.max_body) {
      handles.Abandon();
      throw TooLarge(address, limits.max_body);
    }
    Bytes body = ReadBody(handles, request, address, limits.max_body);
    // WinINet reports a connection that closes early as the body's end; half a list would
    // be merged as if it were the whole.
    if (announced >= 0 && static_cast<unsigned long long>(announced) != body.size()) {
      throw Failure(ERROR_INTERNET_CONNECTION_ABORTED,
                    L"The connection closed after " + std::to_wstring(body.size()) + L" of " +
                        std::to_wstring(announced) + L" bytes from " + address +
                        L" had arrived.");
    }
    return HttpResponse{static_cast<long>(status), std::move(body)};
  }
}

class WinInetHttpClient final : public HttpClient {
 public:
  using HttpClient::Get;
  HttpResponse Get(const Text& url, const HttpRequestLimits& limits) override {
    auto handles = std::make_shared<RequestHandles>();
    // The stopping thread must not wait for WinINet either, which may take its time to close
    // (or, see Abandon, never finish): a thread of the system's pool closes the handles.
    const std::stop_callback on_stop(limits.stop, [handles] {
      auto* owner = new std::shared_ptr<RequestHandles>(handles);
      const auto close = [](void* context) -> DWORD {
        const std::unique_ptr<std::shared_ptr<RequestHandles>> owned(
            static_cast<std::shared_ptr<RequestHandles>*>(context));
        (*owned)->CloseAll();
        return 0;
      };
      if (!::QueueUserWorkItem(close, owner, WT_EXECUTEDEFAULT)) {
        // Without a thread to do it, the request is at least not waited for.
        delete owner;
      }
    });
    return Fetch(*handles, url, limits);
  }
};

}  // namespace

std::unique_ptr<HttpClient> MakeWinInetHttpClient() {
  return std::make_unique<WinInetHttpClient>();
}

}  // namespace hostwick
