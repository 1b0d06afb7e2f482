/*
 * Checks the rewriting of hosts lines by comparing whole input texts with whole expected texts, so
 * that a changed blank, letter case or line break shows up. One table holds lines that stay in one
 * piece, the other lines that must be split because their names end up with different addresses.
 */
#include "update/pin_addresses.h"

#include <gtest/gtest.h>

namespace hostwick {
namespace {

// `text` must be a valid address, as the parse result is dereferenced without a check.
IpAddress Ip(const char* text) { return *ParseIpAddress(text); }

TEST(PinAddresses, ChangesOnlyTheAddressText) {
  const Pins pins{{L"github.com", Ip("20.205.243.166")},
                  {L"api.github.com", Ip("2606:50c0:8000::154")},
                  {L"raw.githubusercontent.com", Ip("185.199.108.133")},
                  {L"gist.github.com", Ip("20.205.243.166")},
                  {L"codeload.github.com", Ip("20.205.243.165")}};
  // In these cases a line's names all end up with one address, so the line is kept whole and at
  // most its address text is replaced. github.com and gist.github.com share a pin for that reason.
  const struct {
    const char* what;
    const wchar_t* list;
    const wchar_t* pinned;
  } cases[] = {
      {"a plain line", L"140.82.112.3 github.com\r\n", L"20.205.243.166 github.com\r\n"},
      {"indentation, tabs, letter case, a comment and no final break",
       L" \t140.82.112.3\t\tGitHub.COM  \t# home ",
       L" \t20.205.243.166\t\tGitHub.COM  \t# home "},
      {"a comment right after the name", L"140.82.112.3 github.com#x\n", L"20.205.243.166 github.com#x\n"},
      {"into IPv6 and back", L"140.82.112.6 api.github.com\n2606:50C0:8001::154 github.com\n",
       L"2606:50c0:8000::154 api.github.com\n20.205.243.166 github.com\n"},
      {"a name without a pin, comments, blanks and markers stay",
       L"# GitHub Host Start\r\n\r\n  \r\n140.82.114.4 collector.github.com # kept\r\n# 1.2.3.4 github.com\r\n# GitHub Host End",
       L"# GitHub Host Start\r\n\r\n  \r\n140.82.114.4 collector.github.com # kept\r\n# 1.2.3.4 github.com\r\n# GitHub Host End"},
      {"pinned to its own address", L"185.199.108.133 raw.githubusercontent.com\n",
       L"185.199.108.133 raw.githubusercontent.com\n"},
      {"several names pinned alike", L"140.82.112.3  github.com  gist.github.com # both\n",
       L"20.205.243.166  github.com  gist.github.com # both\n"},
      {"every line of a name", L"140.82.112.3 github.com\n140.82.112.4 github.com\n",
       L"20.205.243.166 github.com\n20.205.243.166 github.com\n"},
  };
  for (const auto& test : cases) {
    // `what` names the failing case, and the loop goes on to the cases after it.
    EXPECT_EQ(PinAddresses(test.list, pins), test.pinned) << test.what;
  }
}

TEST(PinAddresses, SplitsALineOnlyWhenItsNamesEndUpApart) {
  const Pins pins{{L"github.com", Ip("20.205.243.166")},
                  {L"codeload.github.com", Ip("20.205.243.165")}};
  const struct {
    const char* what;
    const wchar_t* list;
    const wchar_t* pinned;
  } cases[] = {
      {"one name pinned, one not",
       L"  140.82.112.3\tGitHub.com Gist.GitHub.com  # pair\r\n",
       L"  20.205.243.166\tGitHub.com  # pair\r\n  140.82.112.3\tGist.GitHub.com\r\n"},
      {"pinned to two addresses, unpinned between",
       L"140.82.112.3 github.com gist.github.com codeload.github.com api.github.com",
       L"20.205.243.166 github.com\r\n140.82.112.3 gist.github.com api.github.com\r\n"
       L"20.205.243.165 codeload.github.com"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(PinAddresses(test.list, pins), test.pinned) << test.what;
  }
}

}  // namespace
}  // namespace hostwick
