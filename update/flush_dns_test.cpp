/*
 * Runs the flush on a fake launcher and reads back the launch it recorded. The count is asserted
 * first, because indexing an empty list would be undefined behaviour.
 */
#include "update/flush_dns.h"

#include <gtest/gtest.h>

#include "testing/fake_platform.h"

namespace hostwick {
namespace {

using testing::FakePlatform;

TEST(FlushDnsCacheTest, StartsTheFlushMinimised) {
  FakePlatform fake;
  FlushDnsCache(fake.launcher);
  ASSERT_EQ(fake.launcher.launches.size(), 1u);
  EXPECT_EQ(fake.launcher.launches[0].command_line, L"ipconfig.exe /flushdns");
  EXPECT_EQ(fake.launcher.launches[0].show, ShowMode::kMinimized);
  EXPECT_FALSE(fake.launcher.launches[0].as_desktop_user);
}

}  // namespace
}  // namespace hostwick
