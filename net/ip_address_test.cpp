#include "net/ip_address.h"

#include <gtest/gtest.h>

#include <string>

namespace hostwick {
namespace {

struct ParseCase {
  const char* text;
  // The canonical text the address formats back to, or nullptr when the text is refused.
  const char* canonical;
};

class ParseIpAddressTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseIpAddressTest, ReadsOnlyWhatItShouldAndFormatsItBack) {
  const ParseCase& c = GetParam();
  const std::optional<IpAddress> address = ParseIpAddress(c.text);
  if (c.canonical == nullptr) {
    EXPECT_FALSE(address.has_value()) << FormatIpAddress(*address);
    return;
  }
  ASSERT_TRUE(address.has_value());
  EXPECT_EQ(FormatIpAddress(*address), c.canonical);
  // The canonical text reads back as the same address.
  EXPECT_EQ(ParseIpAddress(FormatIpAddress(*address)), address);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ParseIpAddressTest,
    testing::Values(
        // IPv4, strict dotted decimal.
        ParseCase{"140.82.112.3", "140.82.112.3"}, ParseCase{"0.0.0.0", "0.0.0.0"},
        ParseCase{"255.255.255.255", "255.255.255.255"}, ParseCase{"1.2.3.4", "1.2.3.4"},
        ParseCase{"256.1.1.1", nullptr}, ParseCase{"999.1.1.1", nullptr},
        ParseCase{"1.2.3", nullptr}, ParseCase{"1.2.3.4.5", nullptr},
        ParseCase{"1.2.3.", nullptr}, ParseCase{".1.2.3", nullptr}, ParseCase{"1..2.3", nullptr},
        // Leading zeros read as octal to some resolvers: refused.
        ParseCase{"010.1.1.1", nullptr}, ParseCase{"1.2.3.04", nullptr},
        ParseCase{"00.1.1.1", nullptr},
        ParseCase{"+1.2.3.4", nullptr}, ParseCase{"1.+2.3.4", nullptr},
        ParseCase{"-1.2.3.4", nullptr}, ParseCase{"1.2.3.4 ", nullptr},
        ParseCase{" 1.2.3.4", nullptr}, ParseCase{"0x1.2.3.4", nullptr},
        ParseCase{"16909060", nullptr}, ParseCase{"1.2.3.1234", nullptr}, ParseCase{"", nullptr},
        // IPv6.
        ParseCase{"::", "::"}, ParseCase{"::1", "::1"}, ParseCase{"1::", "1::"},
        ParseCase{"2606:50C0:8000:0:0:0:0:153", "2606:50c0:8000::153"},
        ParseCase{"2001:0db8:0000:0000:0001:0000:0000:0001", "2001:db8::1:0:0:1"},
        ParseCase{"2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},
        ParseCase{"1:0:0:2:0:0:0:3", "1:0:0:2::3"}, ParseCase{"fe80::1:2", "fe80::1:2"},
        ParseCase{"::ffff:1.2.3.4", "::ffff:1.2.3.4"}, ParseCase{"::ffff:0102:0304", "::ffff:1.2.3.4"},
        ParseCase{"::1.2.3.4", "::102:304"}, ParseCase{"64:ff9b::8.8.8.8", "64:ff9b::808:808"},
        ParseCase{"1:2:3:4:5:6:1.2.3.4", "1:2:3:4:5:6:102:304"},
        ParseCase{"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
        ParseCase{"1:2:3:4:5:6:7::", "1:2:3:4:5:6:7:0"},
        ParseCase{"::2:3:4:5:6:7:8", "0:2:3:4:5:6:7:8"},
        ParseCase{"1:2:3:4:5:6:7:8:9", nullptr}, ParseCase{"1:2:3:4:5:6:7", nullptr},
        ParseCase{"1:2:3:4:5:6:7:8::", nullptr}, ParseCase{"::1:2:3:4:5:6:7:8", nullptr},
        ParseCase{":::", nullptr}, ParseCase{"1:::2", nullptr}, ParseCase{"1::2::3", nullptr},
        ParseCase{":1::2", nullptr}, ParseCase{"1::2:", nullptr}, ParseCase{"1:2", nullptr},
        ParseCase{"12345::", nullptr}, ParseCase{"g::", nullptr},
        ParseCase{"fe80::1%eth0", nullptr}, ParseCase{"2001:db8::/32", nullptr},
        ParseCase{"[::1]", nullptr}, ParseCase{"::1.2.3", nullptr},
        ParseCase{"::01.2.3.4", nullptr}, ParseCase{"1.2.3.4::", nullptr},
        ParseCase{"1:2:3:4:5:6:7:1.2.3.4", nullptr}, ParseCase{"::1.2.3.4:5", nullptr},
        ParseCase{"::+1", nullptr}, ParseCase{":: 1", nullptr}));

struct PublicCase {
  const char* text;
  bool is_public;
};

class IsPublicUnicastTest : public testing::TestWithParam<PublicCase> {};

TEST_P(IsPublicUnicastTest, RefusesEveryRangeThatIsNotOnePublicHost) {
  const std::optional<IpAddress> address = ParseIpAddress(GetParam().text);
  ASSERT_TRUE(address.has_value()) << GetParam().text;
  EXPECT_EQ(IsPublicUnicast(*address), GetParam().is_public) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, IsPublicUnicastTest,
    testing::Values(
        // GitHub's own, and the edges just outside each refused IPv4 range.
        PublicCase{"140.82.112.3", true}, PublicCase{"185.199.108.133", true},
        PublicCase{"20.205.243.166", true}, PublicCase{"1.0.0.0", true},
        PublicCase{"9.255.255.255", true}, PublicCase{"11.0.0.0", true},
        PublicCase{"100.63.255.255", true}, PublicCase{"100.128.0.0", true},
        PublicCase{"126.255.255.255", true}, PublicCase{"128.0.0.0", true},
        PublicCase{"169.253.255.255", true}, PublicCase{"169.255.0.0", true},
        PublicCase{"172.15.255.255", true}, PublicCase{"172.32.0.0", true},
        PublicCase{"192.0.1.255", true}, PublicCase{"192.0.3.0", true},
        PublicCase{"192.88.98.255", true}, PublicCase{"192.88.100.0", true},
        PublicCase{"192.167.255.255", true}, PublicCase{"192.169.0.0", true},
        PublicCase{"198.17.255.255", true}, PublicCase{"198.20.0.0", true},
        PublicCase{"198.51.99.255", true}, PublicCase{"203.0.112.255", true},
        PublicCase{"223.255.255.255", true},
        // Each refused IPv4 range, at both ends where it matters.
        PublicCase{"0.0.0.0", false}, PublicCase{"0.255.255.255", false},
        PublicCase{"10.0.0.1", false}, PublicCase{"10.255.255.255", false},
        PublicCase{"100.64.0.0", false}, PublicCase{"100.127.255.255", false},
        PublicCase{"127.0.0.1", false}, PublicCase{"127.255.255.254", false},
        PublicCase{"169.254.0.1", false}, PublicCase{"169.254.255.255", false},
        PublicCase{"172.16.0.0", false}, PublicCase{"172.31.255.255", false},
        PublicCase{"192.0.0.8", false}, PublicCase{"192.0.2.1", false},
        PublicCase{"192.88.99.1", false}, PublicCase{"192.168.1.1", false},
        PublicCase{"198.18.0.0", false}, PublicCase{"198.19.255.255", false},
        PublicCase{"198.51.100.7", false}, PublicCase{"203.0.113.9", false},
        PublicCase{"224.0.0.1", false}, PublicCase{"239.255.255.255", false},
        PublicCase{"240.0.0.1", false}, PublicCase{"255.255.255.255", false},
        // IPv6: global unicast passes, every other kind does not.
        PublicCase{"2606:50c0:8000::153", true}, PublicCase{"2620:1ec:bdf::1", true},
        PublicCase{"2001:200::1", true}, PublicCase{"3ffe::1", true},
        PublicCase{"2001:db7:ffff::1", true}, PublicCase{"2001:db9::1", true},
        PublicCase{"3fff:1000::1", true},
        PublicCase{"::", false}, PublicCase{"::1", false},
        PublicCase{"::ffff:140.82.112.3", false}, PublicCase{"::140.82.112.3", false},
        PublicCase{"64:ff9b::8.8.8.8", false}, PublicCase{"100::1", false},
        PublicCase{"fc00::1", false}, PublicCase{"fdff::1", false},
        PublicCase{"fe80::1", false}, PublicCase{"febf::1", false},
        PublicCase{"fec0::1", false}, PublicCase{"ff02::1", false},
        PublicCase{"2001::1", false}, PublicCase{"2001:1ff::1", false},
        PublicCase{"2001:db8::1", false}, PublicCase{"2002:8c52:7003::1", false},
        PublicCase{"3fff::1", false}, PublicCase{"3fff:fff::1", false},
        PublicCase{"4000::1", false}, PublicCase{"1fff::1", false}));

}  // namespace
}  // namespace hostwick
