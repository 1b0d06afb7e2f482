#pragma once

#include "platform/text.h"

namespace hostwick {

// The address whose route the program tells the user about: a GitHub page as a browser asks.
inline constexpr TextView kGitHubPageUrl = L"https://github.com/";

// The system's proxy settings as they apply to one address. They are the current user's own
// (HKCU), which any program of the user can set, so an elevated program lets them change only
// what it says, never what it does.
class ProxyRoutes {
 public:
  virtual ~ProxyRoutes() = default;

  // Whether the settings (a manual proxy, or a PAC script's answer) send a request for `url`
  // through a proxy; false when they cannot be read. May take as long as a PAC script's
  // download, so callers ask it off the window's thread.
  virtual bool GoesThroughProxy(const Text& url) noexcept = 0;
};

}  // namespace hostwick
