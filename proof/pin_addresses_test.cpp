#include "proof/pin_addresses.h"

#include <gtest/gtest.h>

#include <map>

#include "hosts/hosts_lines.h"

namespace hostwick {
namespace {

IpAddress Ip(const char* text) { return *ParseIpAddress(text); }

// What each name gets, by name: an address, or nullopt to lose it; a name not here keeps its
// line's address.
using ByName = std::map<Text, std::optional<IpAddress>>;

// `list` written with pins that give each name what `by_name` says.
Text Pinned(TextView list, const ByName& by_name) {
  const HostsLines lines = HostsLines::Read(list);
  Pins pins;
  for (const AddressLine& parts : lines.addresses()) {
    LinePins line_pins;
    for (const Text& name : parts.names) {
      const auto pin = by_name.find(name);
      line_pins.push_back(pin == by_name.end() ? std::optional(parts.address) : pin->second);
    }
    pins.push_back(std::move(line_pins));
  }
  return PinAddresses(lines, pins);
}

struct PinCase {
  const char* what;
  const wchar_t* list;
  const wchar_t* pinned;
};

TEST(PinAddresses, ChangesOnlyTheAddressTextAndKeepsTheNamesInTheirColumn) {
  const ByName pins{{L"github.com", Ip("20.205.243.166")},
                    {L"api.github.com", Ip("2606:50c0:8000::154")},
                    {L"raw.githubusercontent.com", Ip("185.199.108.133")},
                    {L"gist.github.com", Ip("20.205.243.166")},
                    {L"codeload.github.com", Ip("20.205.243.165")},
                    {L"github.githubassets.com", Ip("20.27.177.1")}};
  const PinCase cases[] = {
      {"a plain line", L"140.82.112.3 github.com\r\n", L"20.205.243.166 github.com\r\n"},
      {"indentation, tabs, letter case, a comment and no final break",
       L" \t140.82.112.3\t\tGitHub.COM  \t# home ",
       L" \t20.205.243.166\t\tGitHub.COM  \t# home "},
      {"a comment right after the name", L"140.82.112.3 github.com#x\n", L"20.205.243.166 github.com#x\n"},
      {"into IPv6 and back", L"140.82.112.6 api.github.com\n2606:50C0:8001::154 github.com\n",
       L"2606:50c0:8000::154 api.github.com\n20.205.243.166      github.com\n"},
      {"a name without a pin, comments, blanks and markers stay",
       L"# GitHub Host Start\r\n\r\n  \r\n140.82.114.4 collector.github.com # kept\r\n# 1.2.3.4 github.com\r\n# GitHub Host End",
       L"# GitHub Host Start\r\n\r\n  \r\n140.82.114.4 collector.github.com # kept\r\n# 1.2.3.4 github.com\r\n# GitHub Host End"},
      {"pinned to its own address, its blanks as they were",
       L"185.199.108.133     raw.githubusercontent.com\n",
       L"185.199.108.133     raw.githubusercontent.com\n"},
      {"several names pinned alike", L"140.82.112.3  github.com  gist.github.com # both\n",
       L"20.205.243.166 github.com  gist.github.com # both\n"},
      {"every line of a name", L"140.82.112.3 github.com\n140.82.112.4 github.com\n",
       L"20.205.243.166 github.com\n20.205.243.166 github.com\n"},
      {"a longer address keeps the names in the list's column",
       L"185.199.108.133               raw.githubusercontent.com\n"
       L"140.82.112.3                  github.com\n",
       L"185.199.108.133               raw.githubusercontent.com\n"
       L"20.205.243.166                github.com\n"},
      {"a shorter address too", L"  185.199.110.154   github.githubassets.com\n",
       L"  20.27.177.1       github.githubassets.com\n"},
      {"an address wider than the column leaves one space",
       L"140.82.112.6    api.github.com\n", L"2606:50c0:8000::154 api.github.com\n"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(Pinned(test.list, pins), test.pinned) << test.what;
  }
}

TEST(PinAddresses, SplitsOrShortensALineOnlyWhenItsNamesEndUpApart) {
  const ByName pins{{L"github.com", Ip("20.205.243.166")},
                    {L"codeload.github.com", Ip("20.205.243.165")},
                    {L"api.github.com", std::nullopt}};
  const PinCase cases[] = {
      {"one name pinned, one not",
       L"  140.82.112.3\tGitHub.com Gist.GitHub.com  # pair\r\n",
       L"  20.205.243.166\tGitHub.com  # pair\r\n  140.82.112.3\tGist.GitHub.com\r\n"},
      {"pinned to two addresses, unpinned between, one lost",
       L"140.82.112.3 github.com gist.github.com codeload.github.com api.github.com",
       L"20.205.243.166 github.com\r\n140.82.112.3 gist.github.com\r\n"
       L"20.205.243.165 codeload.github.com"},
      {"in a column, each piece keeps it and the blanks before its names",
       L"140.82.112.3      gist.github.com   github.com\n",
       L"140.82.112.3      gist.github.com\n"
       L"20.205.243.166    github.com\n"},
      {"a name lost, the others kept on the line with its comment",
       L"140.82.112.9   api.github.com   gist.github.com  # api\r\n",
       L"140.82.112.9   gist.github.com  # api\r\n"},
      {"every name lost: the line goes with its break",
       L"# a\r\n140.82.112.9 api.github.com API.github.com\r\n# b\r\n", L"# a\r\n# b\r\n"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(Pinned(test.list, pins), test.pinned) << test.what;
  }
}

}  // namespace
}  // namespace hostwick
