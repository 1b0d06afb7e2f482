// The system's proxy settings for one address, read with WinHTTP as the download and the
// status notice both need them.

#include <windows.h>

#include <winhttp.h>

#include "net/system_proxy_win.h"

#include <memory>

#include "net/net_win.h"
#include "platform/scoped_handle_win.h"

namespace hostwick {
namespace {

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

}  // namespace

std::optional<HttpUrl> SystemProxy(const Text& url, const HttpUrl& parsed) {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG settings{};
  if (!::WinHttpGetIEProxyConfigForCurrentUser(&settings)) return std::nullopt;
  const GlobalText auto_config_url(settings.lpszAutoConfigUrl);
  const GlobalText proxy(settings.lpszProxy);
  const GlobalText bypass(settings.lpszProxyBypass);
  if (settings.fAutoDetect || auto_config_url.IsValid()) {
    const WinHttpHandle session(
        ::WinHttpOpen(L"Hostwick", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0));
    // The script comes from the user's settings (HKCU), which any program of the user can set,
    // so it is never run inside this elevated process: WinHTTP's auto-proxy service runs it,
    // with that service's few rights. Where the service cannot, no script applies and the
    // manual settings do, as when none is found.
    WINHTTP_AUTOPROXY_OPTIONS options{};
    options.dwFlags = WINHTTP_AUTOPROXY_RUN_OUTPROCESS_ONLY;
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
      if (found_bypass.IsValid() && ProxyBypassed(found_bypass.Get(), parsed.host)) return std::nullopt;
      return PickProxy(found_proxy.Get(), parsed.https);
    }
    // No script was found or it failed: the manual settings apply, as in the system's clients.
  }
  if (!proxy.IsValid()) return std::nullopt;
  if (bypass.IsValid() && ProxyBypassed(bypass.Get(), parsed.host)) return std::nullopt;
  return PickProxy(proxy.Get(), parsed.https);
}

namespace {

class SystemProxyRoutes final : public ProxyRoutes {
 public:
  bool GoesThroughProxy(const Text& url) noexcept override {
    try {
      return SystemProxy(url, ParseHttpUrl(url)).has_value();
    } catch (...) {
      // Settings that cannot be read send nothing through a proxy that the program knows of.
      return false;
    }
  }
};

}  // namespace

std::unique_ptr<ProxyRoutes> MakeSystemProxyRoutes() {
  return std::make_unique<SystemProxyRoutes>();
}

}  // namespace hostwick
