#pragma once

#include <optional>

#include "net/http_url.h"
#include "platform/text.h"

namespace hostwick {

// The proxy the system's settings name for `url` (`parsed`): manual, or from a PAC file found
// by auto-detection or at a configured address, run only by WinHTTP's auto-proxy service; or
// nothing for a direct connection. Cannot be cancelled and may wait on a script's download.
std::optional<HttpUrl> SystemProxy(const Text& url, const HttpUrl& parsed);

}  // namespace hostwick
