#pragma once

#include "platform/process_launcher.h"
#include "platform/text.h"

namespace hostwick {

// GitHub's search page, with an empty query.
inline constexpr TextView SearchPageUrl = L"https://github.com/search?q=&type=";
// Asks the system's URL handler to open the address that follows in the default browser.
inline constexpr TextView OpenUrlCommandPrefix = L"Rundll32.exe url.dll, FileProtocolHandler ";

// Opens the search page in the default browser, as the desktop user, without waiting.
void OpenSearchPage(ProcessLauncher& launcher);

}  // namespace hostwick
