/*
 * Checks that splitting a text and reading its address lines loses nothing. Each case goes through
 * HostsLines::Read once; the result is then compared as whole text, line by line through the
 * accessors, and as the bare sequence of addresses.
 */
#include "hosts/hosts_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hostwick {
namespace {

// One line as the accessors give it: its text, its break, and its address as text ("" when it
// is no address line).
struct SeenLine {
  Text line;
  Text line_break;
  std::string address;

  bool operator==(const SeenLine&) const = default;
};

std::vector<SeenLine> Seen(const HostsLines& lines) {
  std::vector<SeenLine> seen;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const AddressLine* parts = lines.address(i);
    seen.push_back(SeenLine{Text(lines.line(i)), Text(lines.line_break(i)),
                            parts ? FormatIpAddress(parts->address) : ""});
  }
  return seen;
}

TEST(HostsLines, ReadGivesEachLineItsBreakAndEachAddressLineItsPartsOnce) {
  // In the third case the CR stays inside its line, since only LF or CR LF ends one, and the line
  // still yields its address because '#' cuts off just the tail. The last line there has an
  // address but no name, so it is no address line and its address is expected as "".
  const struct {
    const char* what;
    Text text;
    std::vector<SeenLine> lines;
  } cases[] = {
      {"empty", L"", {}},
      {"CR LF and LF, a comment and a blank line between address lines",
       L"# GitHub Host Start\r\n140.82.112.3 github.com # web\r\n\n# note\n"
       L"2606:50c0:8000::154\tgithub.com\r\n",
       {{L"# GitHub Host Start", L"\r\n", ""},
        {L"140.82.112.3 github.com # web", L"\r\n", "140.82.112.3"},
        {L"", L"\n", ""},
        {L"# note", L"\n", ""},
        {L"2606:50c0:8000::154\tgithub.com", L"\r\n", "2606:50c0:8000::154"}}},
      {"a bare CR ends no line; the last line without a break",
       L"  140.82.112.4 api.github.com\r#x\n140.82.112.5",
       {{L"  140.82.112.4 api.github.com\r#x", L"\n", "140.82.112.4"},
        {L"140.82.112.5", L"", ""}}},
      {"read as Windows reads: a comment glued to the names",
       L"140.82.112.6 gist.github.com#note",
       {{L"140.82.112.6 gist.github.com#note", L"", "140.82.112.6"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const HostsLines lines = HostsLines::Read(c.text);
    // Holds only if every break is kept as it was written, CR LF and bare LF alike.
    EXPECT_EQ(lines.text(), c.text);
    EXPECT_EQ(Seen(lines), c.lines);
    // The address lines alone, in their order.
    std::vector<std::string> addresses;
    for (const AddressLine& parts : lines.addresses()) {
      addresses.push_back(FormatIpAddress(parts.address));
    }
    // Derived from the expected lines by skipping those without an address: the five lines of the
    // second case leave two.
    std::vector<std::string> expected;
    for (const SeenLine& line : c.lines) {
      if (!line.address.empty()) expected.push_back(line.address);
    }
    EXPECT_EQ(addresses, expected);
  }
}

}  // namespace
}  // namespace hostwick
