/*
 * Checks which lines of a downloaded list may reach the hosts file, working outward from a single
 * line to a whole list. Tables of cases feed parameterised tests: one passes a line to the
 * classifier, one passes whole lists through the removals and the grammar, and one expects a
 * refusal with a given code and note. Plain tests cover the table of names, the bound on names,
 * and the removals running before the grammar. The tables are built from the same marker texts and
 * the same sound address line, constants set up at namespace scope, and no case changes anything
 * another case reads, so the order of running does not matter.
 */
#include "hosts/list_grammar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/constants.h"
#include "net/ip_address.h"
#include "testing/failure_matchers.h"

namespace hostwick {
namespace {

using ::testing::HasSubstr;
using testing::ThrowsFailure;

// The markers are taken from the constants the hosts code itself uses, so a table row follows a
// change of marker. These two must stay above kSoundList: constants of one source file that are
// built at run time are set up in the order they are defined, and kSoundList is joined from both.
const Text kStart(BlockStartMarker);
const Text kEnd(BlockEndMarker);

// Needed for a character that may take two wchar_t, such as an emoji in UTF-16: Text(n, c) repeats
// a single wchar_t and could not build it. A count of zero or less gives an empty text.
Text Repeated(TextView piece, int times) {
  Text text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// One line and the kind it must get. The name becomes part of the test's own name, so it must stay
// unique even after its punctuation is replaced.
struct LineCase {
  const char* name;
  // Held as a Text and not as a pointer, because a case may contain a NUL: the one named "nul"
  // gives its length, 5, so that the characters '#', ' ', 'a', NUL and 'b' all reach the
  // classifier instead of the first three.
  Text line;
  ListLineKind kind;
};

class ClassifyListLineTest : public ::testing::TestWithParam<LineCase> {};

// Compares the exact kind, not just kept or left out. The difference matters later: a list whose
// kept lines are all comments and blanks is refused, since only an address line makes it usable.
TEST_P(ClassifyListLineTest, KeepsOnlyBlanksCommentsAndPublicAddressesOfGitHubNames) {
  EXPECT_EQ(ClassifyListLine(GetParam().line), GetParam().kind) << GetParam().name;
}

constexpr ListLineKind kBlank = ListLineKind::kBlank;
constexpr ListLineKind kComment = ListLineKind::kComment;
constexpr ListLineKind kAddress = ListLineKind::kAddress;
constexpr ListLineKind kLeftOut = ListLineKind::kLeftOut;

// The rows near the length bound work out as follows, in UTF-8 bytes against 255. One '#' and 254
// letters make 255 and stay; one letter more makes 256. With accented letters 1 + 127 * 2 = 255
// stays and 1 + 128 * 2 = 257 does not. With Chinese characters 2 + 84 * 3 = 254 stays, while 1 +
// 85 * 3 = 256 is left out although it is only 86 characters. With emoji 1 + 63 * 4 = 253 stays
// and 1 + 64 * 4 = 257 does not. A lone surrogate counts as 3 bytes, so 85 of them after a '#'
// come to 256.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ClassifyListLineTest,
    ::testing::Values(
        // Blank lines, among them what the cleaning leaves where the star prompt stood.
        LineCase{"empty", L"", kBlank}, LineCase{"prompt's leftover", L" ", kBlank},
        LineCase{"tabs and spaces", L"\t  \t", kBlank},
        // Comments, in any script.
        LineCase{"hash alone", L"#", kComment},
        LineCase{"update time", L"# Update time: 2021-05-20T08:00:00+08:00", kComment},
        LineCase{"indented", L" \t# note", kComment},
        LineCase{"chinese", L"# 更新时间", kComment},
        LineCase{"hash inside text", L"# a # b", kComment},
        // Address lines as published lists write them.
        LineCase{"aligned", L"140.82.112.3                  github.com", kAddress},
        LineCase{"tab", L"185.199.108.133\traw.githubusercontent.com", kAddress},
        LineCase{"blanks around", L"  140.82.112.3 github.com \t", kAddress},
        LineCase{"several names", L"140.82.112.3 github.com gist.github.com api.github.com",
                 kAddress},
        LineCase{"letter case", L"140.82.112.3 GitHub.COM", kAddress},
        LineCase{"ipv6", L"2606:50c0:8000::153 github.com", kAddress},
        LineCase{"ipv6 long form", L"2606:50C0:8000:0:0:0:0:153 github.io", kAddress},
        // Left out: addresses that are not one public host, or not an address.
        LineCase{"unspecified", L"0.0.0.0 github.com", kLeftOut},
        LineCase{"loopback", L"127.0.0.1 github.com", kLeftOut},
        LineCase{"private", L"10.0.0.1 github.com", kLeftOut},
        LineCase{"private 192.168", L"192.168.1.1 github.com", kLeftOut},
        LineCase{"shared", L"100.64.0.1 github.com", kLeftOut},
        LineCase{"link-local", L"169.254.1.1 github.com", kLeftOut},
        LineCase{"multicast", L"224.0.0.1 github.com", kLeftOut},
        LineCase{"broadcast", L"255.255.255.255 github.com", kLeftOut},
        LineCase{"documentation", L"203.0.113.5 github.com", kLeftOut},
        LineCase{"ipv6 loopback", L"::1 github.com", kLeftOut},
        LineCase{"ipv6 unique local", L"fd00::1 github.com", kLeftOut},
        LineCase{"ipv4-mapped", L"::ffff:10.0.0.1 github.com", kLeftOut},
        LineCase{"out of range", L"999.1.1.1 github.com", kLeftOut},
        LineCase{"leading zero", L"010.1.1.1 github.com", kLeftOut},
        LineCase{"three parts", L"140.82.112 github.com", kLeftOut},
        LineCase{"bracketed", L"[2606:50c0:8000::153] github.com", kLeftOut},
        LineCase{"no name", L"140.82.112.3", kLeftOut},
        LineCase{"no name but blanks", L"140.82.112.3  \t", kLeftOut},
        LineCase{"name first", L"github.com 140.82.112.3", kLeftOut},
        LineCase{"plain text", L"new entries", kLeftOut},
        LineCase{"html", L"<html>hi</html>", kLeftOut},
        // Left out: a name that is not GitHub's anywhere on the line.
        LineCase{"foreign", L"6.6.6.6 login.microsoftonline.com", kLeftOut},
        LineCase{"foreign after a good one", L"140.82.112.3 github.com login.live.com",
                 kLeftOut},
        LineCase{"look-alike suffix", L"140.82.112.3 evilgithub.com", kLeftOut},
        LineCase{"github as a label", L"140.82.112.3 github.com.evil.example", kLeftOut},
        LineCase{"other fastly name", L"140.82.112.3 evil.fastly.net", kLeftOut},
        LineCase{"below an exact name", L"140.82.112.3 a.vscode.dev", kLeftOut},
        LineCase{"bucket without prefix", L"140.82.112.3 evil.s3.amazonaws.com", kLeftOut},
        LineCase{"bucket two labels deep", L"140.82.112.3 a.github-x.s3.amazonaws.com",
                 kLeftOut},
        LineCase{"bare bucket host", L"140.82.112.3 s3.amazonaws.com", kLeftOut},
        LineCase{"bucket name of two labels", L"140.82.112.3 github-x.evil.s3.amazonaws.com",
                 kLeftOut},
        LineCase{"trailing dot", L"140.82.112.3 github.com.", kLeftOut},
        LineCase{"empty label", L"140.82.112.3 api..github.com", kLeftOut},
        LineCase{"underscore", L"140.82.112.3 a_b.github.com", kLeftOut},
        LineCase{"hyphen ends a label", L"140.82.112.3 a-.github.com", kLeftOut},
        LineCase{"label of 64", L"140.82.112.3 " + Text(64, L'a') + L".github.com", kLeftOut},
        LineCase{"wildcard", L"140.82.112.3 *.github.com", kLeftOut},
        // A comment after the names, as the hosts file reads it: kept, in any script.
        LineCase{"trailing comment", L"140.82.112.3 github.com # pinned", kAddress},
        LineCase{"trailing comment without a blank after #",
                 L"140.82.113.9 codeload.github.com #note", kAddress},
        LineCase{"trailing comment after a tab", L"140.82.113.9 codeload.github.com\t#note",
                 kAddress},
        LineCase{"trailing chinese comment", L"140.82.112.3 github.com # 更新", kAddress},
        LineCase{"trailing comment after several names",
                 L"140.82.112.3 github.com gist.github.com # a # b", kAddress},
        LineCase{"names in a trailing comment are not checked",
                 L"140.82.112.3 github.com # login.live.com", kAddress},
        LineCase{"comment glued to the name", L"140.82.112.3 github.com#pinned", kLeftOut},
        // Windows reads the name before a '#' glued to it: a foreign one must not slip through.
        LineCase{"foreign name glued to a comment",
                 L"140.82.112.3 github.com login.live.com#x", kLeftOut},
        LineCase{"comment before any name", L"140.82.112.3 # github.com", kLeftOut},
        LineCase{"foreign name before the comment",
                 L"140.82.112.3 github.com login.live.com # note", kLeftOut},
        LineCase{"control character in a trailing comment",
                 L"140.82.112.3 github.com # \x1B[31m", kLeftOut},
        LineCase{"non-ascii name", L"140.82.112.3 g\u00EFthub.com", kLeftOut},
        // Left out whatever else they hold: marker text, control characters, great length.
        LineCase{"start marker in a comment", L"# x " + kStart, kLeftOut},
        LineCase{"end marker folded", L"# GitHub Host E# GitHub Host Endnd", kLeftOut},
        LineCase{"end marker after an address", L"140.82.112.3 github.com " + kEnd, kLeftOut},
        LineCase{"nul", Text(L"# a\0b", 5), kLeftOut},
        LineCase{"escape", L"# \x1B[31mred", kLeftOut},
        LineCase{"bare cr", L"140.82.112.3 github.com\r6.6.6.6 login.live.com", kLeftOut},
        LineCase{"bare cr in a blank", L" \r", kLeftOut},
        LineCase{"vertical tab", L"140.82.112.3\vgithub.com", kLeftOut},
        LineCase{"form feed", L"\f", kLeftOut},
        LineCase{"del", L"# \x7F", kLeftOut},
        LineCase{"c1 next line", L"# a\x85 6.6.6.6 login.live.com", kLeftOut},
        LineCase{"longest kept comment", L"#" + Text(kMaxListLineBytes - 1, L'x'), kComment},
        LineCase{"comment one too long", L"#" + Text(kMaxListLineBytes, L'x'), kLeftOut},
        // The bound is on bytes: 2 for an accented letter, 3 for a Chinese character, 4 for a
        // character beyond the BMP in UTF-8, the code page that takes the most of them.
        LineCase{"accented comment within 255 bytes", L"#" + Text(127, L'\u00E9'), kComment},
        LineCase{"accented comment of 257 bytes", L"#" + Text(128, L'\u00E9'), kLeftOut},
        LineCase{"chinese comment within 255 bytes",
                 L"# " + Text(84, L'中'), kComment},
        LineCase{"chinese comment of 256 bytes, 86 characters", L"#" + Text(85, L'中'),
                 kLeftOut},
        LineCase{"chinese after a long ascii comment", L"#" + Text(250, L'x') + L"中文",
                 kLeftOut},
        LineCase{"emoji comment within 255 bytes", L"#" + Repeated(L"\U0001F600", 63), kComment},
        LineCase{"emoji comment of 257 bytes", L"#" + Repeated(L"\U0001F600", 64), kLeftOut},
        LineCase{"lone surrogates of 256 bytes", L"#" + Text(85, L'\xD800'), kLeftOut},
        LineCase{"100,000 characters", L"#" + Text(100000, L'x'), kLeftOut}),
    [](const auto& p) {
      // GoogleTest accepts only letters, digits and underscores in the name of a parameterised
      // case, and each name once in a suite. Everything else becomes '_', so "private 192.168"
      // runs as "private_192_168". Two case names that differ only in punctuation would collide
      // here.
      std::string name = p.param.name;
      for (char& c : name) {
        // The cast is required: std::isalnum is undefined for a negative value other than EOF,
        // which a plain char outside ASCII can be where char is signed.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// Asks the name check directly, without an address or a line around it, so a failure here points
// at the table of names and not at the parsing of lines. Names that must be refused are covered by
// the classifier's cases above, for instance a bucket without the "github-" prefix beside the
// three long bucket names here.
TEST(IsGitHubNameTest, EveryNameThePublishedListsCarryPasses) {
  const wchar_t* const names[] = {
      L"alive.github.com", L"api.github.com", L"avatars.githubusercontent.com",
      L"avatars0.githubusercontent.com", L"avatars5.githubusercontent.com",
      L"camo.githubusercontent.com", L"central.github.com", L"cloud.githubusercontent.com",
      L"codeload.github.com", L"collector.github.com", L"desktop.githubusercontent.com",
      L"favicons.githubusercontent.com", L"gist.github.com", L"github-cloud.s3.amazonaws.com",
      L"github-com.s3.amazonaws.com",
      L"github-production-release-asset-2e65be.s3.amazonaws.com",
      L"github-production-repository-file-5c1aeb.s3.amazonaws.com",
      L"github-production-user-asset-6210df.s3.amazonaws.com", L"github.blog", L"github.com",
      L"github.community", L"github.githubassets.com", L"github.global.ssl.fastly.net",
      L"github.io", L"github.map.fastly.net", L"githubstatus.com", L"live.github.com",
      L"media.githubusercontent.com", L"objects.githubusercontent.com",
      L"pipelines.actions.githubusercontent.com", L"raw.githubusercontent.com",
      L"user-images.githubusercontent.com", L"private-user-images.githubusercontent.com",
      L"education.github.com", L"vscode.dev", L"github.dev", L"copilot-proxy.githubusercontent.com",
      L"api.githubcopilot.com", L"ghcr.io", L"pkg-containers.githubusercontent.com",
      L"origin-tracker.githubapp.com", L"www.githubstatus.com", L"docs.github.com",
      L"old-7.github.com", L"models.github.ai", L"github.ai"};
  // EXPECT and not ASSERT, so that one run reports all the names that fail; the name is added to
  // the message because the loop gives them all the same source line.
  for (const wchar_t* name : names) EXPECT_TRUE(IsGitHubName(name)) << name;
}

// A published list after the cleaning: what a sound list looks like.
const Text kSoundList = kStart + L"\n\n140.82.112.3                  github.com\n"
                                 L"185.199.108.133               raw.githubusercontent.com\n"
                                 L"151.101.1.194                 github.global.ssl.fastly.net\n\n"
                                 L"# Update time: 2021-05-20T08:00:00+08:00\n \n" + kEnd + L"\n";
// Carries no line break, so that each list chooses its own: LF, CR LF, a stray CR, or none at the
// end of the text.
const Text kAddressLine = L"140.82.112.3 github.com";

// Address lines for `names` names of GitHub's, `each` lines a name on addresses of their own,
// with a comment after every line: what the bound counts is names, not lines.
Text ManyNames(std::size_t names, std::size_t each) {
  Text lines;
  // The lines of one name are deliberately not neighbours: all names get their first line before
  // any gets its second. With 142 names and 3 lines each, n0.github.com returns only after
  // n141.github.com, so the count must recognise a name seen much earlier. Those 426 address lines
  // would exceed the bound of 256 if lines were counted.
  for (std::size_t line = 0; line < each; ++line) {
    for (std::size_t name = 0; name < names; ++name) {
      lines += L"140.82." + std::to_wstring(line) + L"." + std::to_wstring(name % 250 + 1) +
               L" n" + std::to_wstring(name) + L".github.com\n# a comment\n";
    }
  }
  return lines;
}

// A whole list, the exact text that must remain of it, line breaks included, and the number of
// lines reported as left out. A dropped line and a counted line are not the same thing: comments
// outside the markers vanish from `kept` without adding to `left_out`.
struct ListCase {
  const char* name;
  Text list;
  Text kept;
  std::size_t left_out;
};

class ApplyListGrammarTest : public ::testing::TestWithParam<ListCase> {};

// Each list goes through the whole cleaning, the removals and then the grammar; a list without
// the removals' texts meets the grammar alone. The lines it carries are those the proof would
// read in its text: every address line with the parts Windows reads, nothing else one.
TEST_P(ApplyListGrammarTest, KeepsTheMarkersAndTheSoundLinesBetweenThem) {
  const ListCase& c = GetParam();
  const CleanedList cleaned = CleanDownloadedList(c.list);
  // Compared character by character, so a changed line break or a lost blank fails as much as a
  // lost address line does.
  EXPECT_EQ(cleaned.list.text(), c.kept);
  // The result carries lines already parsed beside its text, and the two could drift apart without
  // the comparison above noticing. Reading the expected text afresh must give an equal value.
  EXPECT_TRUE(cleaned.list == HostsLines::Read(c.kept));
  EXPECT_EQ(cleaned.left_out, c.left_out);
}

// Some counts need working out. In "bad_lines_between" the 3 are a private address, a foreign name
// and a comment holding the end marker inside a broken copy of itself; taking the inner one out
// would form a new marker. In "first_end_line" the address line after the end counts, but the
// second end line does not, as its first field is no address. In "as_many_names_as_the_bound"
// github.com would be the 257th name, but its line has a private address and is left out, so its
// name is not counted and the list passes.
INSTANTIATE_TEST_SUITE_P(
    Lists, ApplyListGrammarTest,
    ::testing::Values(
        ListCase{"sound_list_unchanged", kSoundList, kSoundList, 0},
        ListCase{"crlf_and_no_final_break_unchanged",
                 kStart + L"\r\n" + kAddressLine + L"\r\n" + kEnd,
                 kStart + L"\r\n" + kAddressLine + L"\r\n" + kEnd, 0},
        ListCase{"mixed_breaks_kept_as_they_are",
                 kStart + L"\n" + kAddressLine + L"\r\n#\n" + kEnd + L"\r\n",
                 kStart + L"\n" + kAddressLine + L"\r\n#\n" + kEnd + L"\r\n", 0},
        // Outside the markers only address lines count; blanks and comments are no loss.
        ListCase{"address_lines_before_and_after_dropped_and_counted",
                 L"6.6.6.6 login.microsoftonline.com\r\n# before\r\n\r\n" + kStart + L"\r\n" +
                     kAddressLine + L"\r\n" + kEnd + L"\r\n6.6.6.6 login.live.com\r\n  \r\n",
                 kStart + L"\r\n" + kAddressLine + L"\r\n" + kEnd + L"\r\n", 2},
        ListCase{"preamble_of_comments_dropped_uncounted",
                 L"# 地址会变化\n# https://example.org/hosts\n\n  # note\n" +
                     kStart + L"\n" + kAddressLine + L"\n" + kEnd + L"\n",
                 kStart + L"\n" + kAddressLine + L"\n" + kEnd + L"\n", 0},
        ListCase{"private_and_ipv6_addresses_outside_count",
                 L"127.0.0.1 localhost\n::1 localhost\n" + kStart + L"\n" + kAddressLine + L"\n" +
                     kEnd + L"\n0.0.0.0 ads.example\n",
                 kStart + L"\n" + kAddressLine + L"\n" + kEnd + L"\n", 3},
        ListCase{"text_outside_that_is_no_address_is_not_counted",
                 L"Updated daily\n" + kStart + L"\n" + kAddressLine + L"\n" + kEnd +
                     L"\nStar it!\n",
                 kStart + L"\n" + kAddressLine + L"\n" + kEnd + L"\n", 0},
        ListCase{"trailing_comments_kept_byte_for_byte",
                 kStart + L"\r\n140.82.113.9 codeload.github.com #note\r\n"
                          L"140.82.112.3\tgithub.com\t# 更新\r\n" + kEnd + L"\r\n",
                 kStart + L"\r\n140.82.113.9 codeload.github.com #note\r\n"
                          L"140.82.112.3\tgithub.com\t# 更新\r\n" + kEnd + L"\r\n", 0},
        ListCase{"bad_lines_between_dropped_with_their_breaks",
                 kStart + L"\n10.0.0.1 github.com\n" + kAddressLine +
                     L"\n6.6.6.6 login.live.com\n# GitHub Host E# GitHub Host Endnd\n" + kEnd +
                     L"\n",
                 kStart + L"\n" + kAddressLine + L"\n" + kEnd + L"\n", 3},
        ListCase{"bare_cr_line_dropped_whole",
                 kStart + L"\n" + kAddressLine + L"\r6.6.6.6 login.live.com\n" + kAddressLine +
                     L"\n" + kEnd,
                 kStart + L"\n" + kAddressLine + L"\n" + kEnd, 1},
        // The star prompt goes; what followed it on its line stays a comment, never a line
        // left out.
        ListCase{"star_prompt_with_a_tail_leaves_a_comment",
                 kStart + L"\r\n" + kAddressLine + L"\r\n" + Text(StarPrompt) +
                     L" https://example.org/hosts\r\n" + kEnd + L"\r\n",
                 kStart + L"\r\n" + kAddressLine + L"\r\n# https://example.org/hosts\r\n" + kEnd +
                     L"\r\n",
                 0},
        ListCase{"star_prompt_with_the_address_and_a_slash_leaves_a_comment",
                 kStart + L"\n" + kAddressLine + L"\n" + Text(StarPrompt) + L" " +
                     Text(ProjectPageUrl) + L"/\n" + kEnd + L"\n",
                 kStart + L"\n" + kAddressLine + L"\n# /\n" + kEnd + L"\n", 0},
        ListCase{"star_prompt_in_an_address_lines_comment_keeps_its_names",
                 kStart + L"\n" + kAddressLine + L" " + Text(StarPrompt) + L" x\n" + kEnd + L"\n",
                 kStart + L"\n" + kAddressLine + L" # x\n" + kEnd + L"\n", 0},
        // As the published lists have it: the prompt and the address alone leave blanks.
        ListCase{"star_prompt_with_the_address_alone_leaves_a_blank_line",
                 kStart + L"\n" + kAddressLine + L"\n" + Text(StarPrompt) + L" " +
                     Text(ProjectPageUrl) + L"\t\r\n" + kEnd + L"\n",
                 kStart + L"\n" + kAddressLine + L"\n \t\r\n" + kEnd + L"\n", 0},
        // A comment or blank line with a stray CR ("\r\r\n", a CR LF converted once more) is
        // kept without it; an address line with one is still left out.
        ListCase{"stray_cr_in_comments_and_blank_lines_kept_without_it",
                 kStart + L"\r\n# Update time: 2026-12-22\r\r\n\r\r\n# a\rb\r\n" +
                     kAddressLine + L"\r\n" + Text(StarPrompt) + L" " + Text(ProjectPageUrl) +
                     L"\r\r\n" + kEnd + L"\r\n",
                 kStart + L"\r\n# Update time: 2026-12-22\r\n\r\n# ab\r\n" + kAddressLine +
                     L"\r\n \r\n" + kEnd + L"\r\n",
                 0},
        ListCase{"stray_cr_after_an_address_line_still_leaves_it_out",
                 kStart + L"\r\n" + kAddressLine + L"\r\n" + kAddressLine + L"\r\r\n" + kEnd,
                 kStart + L"\r\n" + kAddressLine + L"\r\n" + kEnd, 1},
        ListCase{"marker_lines_written_as_the_marker_alone",
                 L"\uFEFF" + kStart + L" \t\n" + kAddressLine + L"\n\t" + kEnd + L" \n",
                 kStart + L"\n" + kAddressLine + L"\n" + kEnd + L"\n", 0},
        ListCase{"first_end_line_ends_the_list",
                 kStart + L"\n" + kAddressLine + L"\n" + kEnd + L"\n" + kAddressLine + L"\n" +
                     kEnd + L"\n",
                 kStart + L"\n" + kAddressLine + L"\n" + kEnd + L"\n", 1},
        ListCase{"a_second_start_line_inside_is_left_out",
                 kStart + L"\n" + kStart + L"\n" + kAddressLine + L"\n" + kEnd,
                 kStart + L"\n" + kAddressLine + L"\n" + kEnd, 1},
        ListCase{"end_line_before_the_start_does_not_count",
                 kEnd + L"\n" + kStart + L"\n" + kAddressLine + L"\n" + kEnd,
                 kStart + L"\n" + kAddressLine + L"\n" + kEnd, 0},
        ListCase{"as_many_names_as_the_bound",
                 kStart + L"\n" + ManyNames(kMaxListNames, 1) + L"10.0.0.1 github.com\n" + kEnd,
                 kStart + L"\n" + ManyNames(kMaxListNames, 1) + kEnd, 1},
        // The longest list published: 142 names on about 3 addresses each, over 400 lines.
        ListCase{"the_longest_published_shape", kStart + L"\n" + ManyNames(142, 3) + kEnd,
                 kStart + L"\n" + ManyNames(142, 3) + kEnd, 0},
        ListCase{"marker_text_inside_a_line_is_no_marker_line",
                 L"x " + kStart + L"\n" + kStart + L"\n" + kAddressLine + L"\n" + kEnd +
                     L" y\n" + kEnd,
                 kStart + L"\n" + kAddressLine + L"\n" + kEnd, 1}),
    [](const auto& p) { return std::string(p.param.name); });

// A list that must be refused and a piece of the message that must say why.
struct RefusedCase {
  const char* name;
  Text list;
  // Tells the reasons apart: a missing start line, a missing end line and a lack of address lines
  // all throw the same kInvalidArgument, so the code alone would let a case pass for the wrong
  // reason.
  const char* in_note;
};

// The plain TEST of the same name below does not join this suite: the cases here run as
// "Lists/RefusedListTest", that one as "RefusedListTest", which matters when filtering tests by
// name.
class RefusedListTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedListTest, IsRefusedLikeAListWithoutMarkers) {
  const RefusedCase& c = GetParam();
  // The call is wrapped in a lambda because the matcher has to make it itself in order to catch
  // what it throws.
  EXPECT_THAT([&] { ApplyListGrammar(c.list); },
              ThrowsFailure(kInvalidArgument, HasSubstr(c.in_note)));
}

// The expected notes show the order of the conditions. Without a start line the note names the
// start marker, even if an end line is present. With a start line but no end line after it, the
// note names the end marker; "end_before_start_only" belongs here, because an end line counts only
// after the start. Only a list with both lines in order gets as far as the lack of a public
// address, and address lines outside the markers do not help it.
INSTANTIATE_TEST_SUITE_P(
    Lists, RefusedListTest,
    ::testing::Values(
        RefusedCase{"empty", L"", "# GitHub Host Start"},
        RefusedCase{"no_markers", L"<html>hi</html>", "# GitHub Host Start"},
        // The markers are matched exactly, letter case included.
        RefusedCase{"other_case", L"# github host start\n" + kAddressLine + L"\n# github host end",
                    "# GitHub Host Start"},
        RefusedCase{"start_only_inside_a_line",
                    L"#" + kStart + L"\n" + kAddressLine + L"\n" + kEnd, "# GitHub Host Start"},
        RefusedCase{"no_end_line", kStart + L"\n" + kAddressLine + L"\n", "# GitHub Host End"},
        RefusedCase{"end_only_inside_a_line", kStart + L"\n" + kAddressLine + L" " + kEnd,
                    "# GitHub Host End"},
        RefusedCase{"end_before_start_only", kEnd + L"\n" + kStart + L"\n" + kAddressLine,
                    "# GitHub Host End"},
        RefusedCase{"nothing_between", kStart + L"\n" + kEnd, "public address"},
        RefusedCase{"only_comments_and_blanks", kStart + L"\n# a\n\n \n" + kEnd,
                    "public address"},
        RefusedCase{"only_bad_addresses",
                    kStart + L"\n127.0.0.1 github.com\n6.6.6.6 login.live.com\n" + kEnd,
                    "public address"},
        RefusedCase{"the_address_line_lies_outside",
                    kAddressLine + L"\n" + kStart + L"\n# a\n" + kEnd + L"\n" + kAddressLine,
                    "public address"}),
    [](const auto& p) { return std::string(p.param.name); });

// A list that would take the proof past its bounds is refused whole, as the markers' lack is,
// so that the next address of the list is asked; its report names the bound.
TEST(RefusedListTest, OneNameMoreThanTheBoundIsRefusedAsSuch) {
  // One name above the bound, n0 to n256, while the list with exactly 256 names is accepted in the
  // table above; together they fix the edge. The code differs from that of the other refusals, so
  // a caller can tell a list that is too large from one that is malformed.
  EXPECT_THAT([&] { ApplyListGrammar(kStart + L"\n" + ManyNames(kMaxListNames + 1, 1) + kEnd); },
              ThrowsFailure(kListTooManyNames, HasSubstr("more hosts")));
}

TEST(CleanDownloadedListTest, TakesTheRemovalsOutThenAppliesTheGrammar) {
  // Prompt and address stand on one line with a space between them, and that space is all the
  // removals leave. The expected text therefore has a line of one blank where the prompt was, and
  // not a missing line.
  const Text prompt = Text(StarPrompt) + L" " + Text(ProjectPageUrl);
  const Text sound = kStart + L"\n" + kAddressLine + L"\n" + prompt + L"\n" + kEnd + L"\n";
  const Text expected = kStart + L"\n" + kAddressLine + L"\n \n" + kEnd + L"\n";
  EXPECT_EQ(CleanDownloadedList(sound).list.text(), expected);
  // The same list behind a foreign address line. The line lies before the start marker, so it is
  // dropped from the text, which must equal the earlier result, yet it still counts as one line
  // left out. The blank left by the prompt adds nothing to that count.
  const CleanedList cut = CleanDownloadedList(L"6.6.6.6 login.live.com\n" + sound);
  EXPECT_EQ(cut.list.text(), expected);
  EXPECT_EQ(cut.left_out, 1u);
}

}  // namespace
}  // namespace hostwick
