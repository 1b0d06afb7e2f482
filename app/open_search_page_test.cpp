/*
 * Runs OpenSearchPage twice against a fake launcher that records its launches, so a missing or
 * doubled start shows in the count.
 */
#include "app/open_search_page.h"

#include <gtest/gtest.h>

#include "testing/fake_platform.h"

namespace hostwick {
namespace {

TEST(OpenSearchPageTest, StartsTheUrlHandlerNormalAsTheDesktopUserOncePerCall) {
  testing::FakePlatform fake;
  OpenSearchPage(fake.launcher);
  OpenSearchPage(fake.launcher);
  ASSERT_EQ(fake.launcher.launches.size(), 2u);
  // Both records must match in full, so nothing may carry over between calls.
  for (const auto& launch : fake.launcher.launches) {
    EXPECT_EQ(launch.command_line,
              L"Rundll32.exe url.dll, FileProtocolHandler https://github.com/search?q=&type=");
    EXPECT_EQ(launch.show, ShowMode::kNormal);
    EXPECT_TRUE(launch.as_desktop_user);
  }
}

}  // namespace
}  // namespace hostwick
