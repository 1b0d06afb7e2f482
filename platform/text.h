#pragma once

#include <string>
#include <string_view>

namespace hostwick {

// Unicode text as the window system holds it (UTF-16 on Windows).
using Text = std::wstring;
using TextView = std::wstring_view;

// Raw bytes, e.g. a response body or the hosts file's content, kept as they are.
using Bytes = std::string;
using BytesView = std::string_view;

}  // namespace hostwick
