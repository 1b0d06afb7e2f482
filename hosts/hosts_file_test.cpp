/*
 * Runs the read, rewrite and append functions against a fake store and compares the bytes it ends
 * up holding; where the write counter is checked, it must show a single replace for the call.
 */
#include "hosts/hosts_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/fake_platform.h"

namespace hostwick {
namespace {

using testing::FakePlatform;

struct RewriteCase {
  const char* text;
  const char* expected;
};

class RewriteHostsFileTest : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(RewriteHostsFileTest, AddsCrLfOnlyWhenTheTextDoesNotEndALine) {
  FakePlatform fake;
  RewriteHostsFile(fake.hosts, {GetParam().text});
  EXPECT_EQ(fake.hosts.content, GetParam().expected);
  EXPECT_EQ(fake.hosts.writes, 1);
}

// A lone CR is no line break here, so "a\r" gains CR LF and becomes "a\r\r\n", while "a\n" keeps
// its bare LF.
INSTANTIATE_TEST_SUITE_P(Cases, RewriteHostsFileTest,
                         ::testing::Values(RewriteCase{"a", "a\r\n"}, RewriteCase{"", "\r\n"},
                                           RewriteCase{"a\r\n", "a\r\n"}, RewriteCase{"a\n", "a\n"},
                                           RewriteCase{"a\r", "a\r\r\n"}));

TEST(RewriteHostsFileTest, LooksForTheFinalBreakAcrossRuns) {
  FakePlatform fake;
  RewriteHostsFile(fake.hosts, {"a", "b\n", ""});
  EXPECT_EQ(fake.hosts.content, "ab\n");
  // The LF ending the first run does not count, because the last run with any bytes is "b".
  RewriteHostsFile(fake.hosts, {"a\n", "b", ""});
  EXPECT_EQ(fake.hosts.content, "a\nb\r\n");
}

TEST(AppendToHostsFileTest, WritesOldBytesTextAndCrLfInOneReplace) {
  FakePlatform fake;
  fake.hosts.content = "old";
  // No break is added between the old bytes and the new text, so the text brings its own leading
  // CR LF.
  AppendToHostsFile(fake.hosts, "old", "\r\nlist");
  EXPECT_EQ(fake.hosts.content, "old\r\nlist\r\n");
  EXPECT_EQ(fake.hosts.writes, 1);
}

TEST(ReadHostsFileTest, CreatesAMissingFileEmpty) {
  FakePlatform fake;
  EXPECT_EQ(ReadHostsFile(fake.hosts), "");
  EXPECT_EQ(fake.hosts.content, "");
}

}  // namespace
}  // namespace hostwick
