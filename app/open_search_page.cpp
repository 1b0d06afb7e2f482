/*
 * Joins the URL handler's command prefix to the search address and launches the result.
 */
#include "app/open_search_page.h"

namespace hostwick {

void OpenSearchPage(ProcessLauncher& launcher) {
  Text commandLine(OpenUrlCommandPrefix);
  commandLine.append(SearchPageUrl);
  launcher.LaunchAsDesktopUser(commandLine, ShowMode::kNormal);
}

}  // namespace hostwick
