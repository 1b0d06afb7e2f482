/*
 * Runs each certificate rule over a table of inputs and expected verdicts, naming the row that
 * differs. Accepted inputs stand next to near misses, so that loosening a comparison fails some
 * row. The last two tests keep optional lists as vectors in their rows and hand the rules spans
 * over them, which keeps an absent extension apart from an empty one.
 */
#include "net/certificate_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace hostwick {
namespace {

// Narrows character by character, which is enough for the ASCII names of the table below; the
// result goes into failure messages alone.
std::string Narrow(TextView text) { return std::string(text.begin(), text.end()); }

// Some refused rows differ from an accepted one only at the dot. "evilgithub.com" ends in
// "github.com" with no dot before it, and "*agithub.com" without its first two characters is
// "github.com", just what follows the first dot of "api.github.com": a rule that skipped two
// characters without checking that the second is a dot would accept it.
TEST(CertificateNameCovers, AWildcardIsTheWholeLeftmostLabelCoveringOneLabelBelowTwo) {
  const struct {
    const wchar_t* pattern;
    const wchar_t* host;
    bool covers;
  } cases[] = {
      // Names without a wildcard: the same name, letter case aside.
      {L"github.com", L"github.com", true},
      {L"GitHub.COM", L"github.com", true},
      {L"github.com", L"api.github.com", false},
      {L"github.com", L"github.co", false},
      {L"api.github.com", L"github.com", false},
      {L"github.com.", L"github.com", false},
      {L"", L"github.com", false},
      // A wildcard covers one label in its place.
      {L"*.github.com", L"api.github.com", true},
      {L"*.GITHUB.com", L"Gist.GitHub.com", true},
      {L"*.githubusercontent.com", L"raw.githubusercontent.com", true},
      {L"*.github.com", L"github.com", false},
      {L"*.github.com", L"a.b.github.com", false},
      {L"*.github.com", L".github.com", false},
      {L"*.github.com", L"api.github.co", false},
      {L"*.github.com", L"evilgithub.com", false},
      // It must leave at least two labels after it.
      {L"*.com", L"github.com", false},
      {L"*.net", L"jsdelivr.net", false},
      {L"*", L"github", false},
      {L"*.", L"github.", false},
      // Only as the whole leftmost label, and only once.
      {L"g*.com", L"github.com", false},
      {L"*hub.com", L"github.com", false},
      {L"git*.github.com", L"gist.github.com", false},
      {L"api.*.com", L"api.github.com", false},
      {L"*.*.com", L"api.github.com", false},
      {L"*.github.*", L"api.github.com", false},
      {L"**.github.com", L"api.github.com", false},
      // A wildcard joined to letters of its label is no wildcard label: not "*" plus a suffix.
      {L"*agithub.com", L"api.github.com", false},
      {L"*agithub.com", L"agithub.com", false},
      {L"*github.com", L"github.com", false},
      {L"*a.github.com", L"a.github.com", false},
      {L"a*.github.com", L"api.github.com", false},
      // Empty labels after it make no name.
      {L"*..com", L"a..com", false},
      {L"*.github.com.", L"api.github.com.", false},
      {L"*.github..com", L"api.github..com", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CertificateNameCovers(c.pattern, c.host), c.covers)
        << Narrow(c.pattern) << " for " << Narrow(c.host);
  }
}

// Only the alternative names count: a leaf without them is for no host, whatever its common
// name says.
TEST(AlternativeNamesCover, OneOfTheAlternativeNamesAndNothingWithoutThem) {
  const struct {
    const char* what;
    // No value stands for a missing extension, an empty vector for one that names nothing. Both
    // are refused, but they reach the rule as different inputs.
    std::optional<std::vector<TextView>> names;
    bool covers;
  } cases[] = {
      {"no extension, as a leaf with only CN=api.github.com", std::nullopt, false},
      {"an extension naming nothing", std::vector<TextView>{}, false},
      {"another name only", std::vector<TextView>{L"other.example"}, false},
      {"the host among others", std::vector<TextView>{L"other.example", L"api.github.com"}, true},
      {"a wildcard for it", std::vector<TextView>{L"*.github.com"}, true},
      {"a wildcard of too few labels", std::vector<TextView>{L"*.com"}, false},
      {"a wildcard inside the label", std::vector<TextView>{L"a*.github.com"}, false},
  };
  for (const auto& c : cases) {
    std::optional<std::span<const TextView>> names;
    // Tests for presence, not emptiness: an empty vector still makes a span, of length 0. The span
    // borrows the row's vector, which outlives the loop.
    if (c.names) names.emplace(c.names->data(), c.names->size());
    EXPECT_EQ(AlternativeNamesCover(names, L"api.github.com"), c.covers) << c.what;
  }
}

TEST(UsageAllowsServers, NoUsagesOrServerAuthenticationAmongThem) {
  const char* const kClientAuthentication = "1.3.6.1.5.5.7.3.2";
  // Gives 1.3.6.1.5.5.7.3.10, which a comparison by prefix would take for server authentication.
  // The string needs a variable of its own because its row keeps only the c_str() pointer, which
  // must stay valid through the loop.
  const std::string longer = std::string(kServerAuthenticationUsage) + "0";
  const struct {
    const char* what;
    // Here absent and empty part ways: a certificate without the extension is allowed, one whose
    // extension lists nothing is refused.
    std::optional<std::vector<const char*>> usages;
    bool allows;
  } cases[] = {
      {"no extension", std::nullopt, true},
      {"server authentication", std::vector{kServerAuthenticationUsage}, true},
      {"server and client, as public intermediates have it",
       std::vector{kClientAuthentication, kServerAuthenticationUsage}, true},
      {"client authentication only", std::vector{kClientAuthentication}, false},
      {"code signing and e-mail", std::vector{"1.3.6.1.5.5.7.3.3", "1.3.6.1.5.5.7.3.4"}, false},
      {"an extension listing nothing", std::vector<const char*>{}, false},
      {"any usage, which is not server authentication named", std::vector{"2.5.29.37.0"}, false},
      {"a longer identifier that begins like it", std::vector{longer.c_str()}, false},
  };
  for (const auto& c : cases) {
    std::optional<std::span<const char* const>> usages;
    if (c.usages) usages.emplace(c.usages->data(), c.usages->size());
    EXPECT_EQ(UsageAllowsServers(usages), c.allows) << c.what;
  }
}

}  // namespace
}  // namespace hostwick
