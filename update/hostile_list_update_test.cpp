// The update as a whole on lists a hostile mirror might send: what reaches the file, what the
// status and the console say, and that the block's removal gives the file back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/constants.h"
#include "net/ip_address.h"
#include "testing/fake_platform.h"
#include "update/fake_services.h"
#include "update/fake_update_view.h"
#include "update/hosts_commands.h"
#include "update/update_hosts.h"

namespace hostwick {
namespace {

using ::testing::HasSubstr;
using testing::FakePlatform;
using testing::FakeUpdateView;

TEST(HostileListUpdateTest, WritesOnlyTheSoundLinesInsideTheBlockAndSaysHowManyWereLeftOut) {
  FakePlatform fake;
  FakeUpdateView view{fake.journal};
  fake.hosts.content = "127.0.0.1 localhost\r\n";
  fake.http.response = {200,
                        "6.6.6.6 login.microsoftonline.com\n"
                        "# GitHub Host Start\n"
                        "140.82.112.3 github.com\n"
                        "10.0.0.1 api.github.com\n"
                        "6.6.6.6 login.microsoftonline.com\n"
                        "# GitHub Host E# GitHub Host Endnd\n"
                        "# Please Star: https://github.com/vantorel/github-hosts\n"
                        "# GitHub Host End\n"
                        "6.6.6.6 login.live.com\n"};

  UpdateHosts(testing::ServicesOf(fake), view);

  EXPECT_EQ(*fake.hosts.content,
            "127.0.0.1 localhost\r\n\r\n# GitHub Host Start\n140.82.112.3 github.com\n \n"
            "# GitHub Host End\n\r\n");
  ASSERT_TRUE(view.outcome);
  EXPECT_EQ(view.outcome->command, HostsCommand::kUpdate);
  EXPECT_EQ(view.outcome->left_out, 5u);
  EXPECT_EQ(view.working_copy, L"# GitHub Host Start\n140.82.112.3 github.com\n \n"
                               L"# GitHub Host End\n");
}

// A list as one publisher serves it: notes before the start marker, and a comment after the
// names of every address line. The update writes its block as it comes and says nothing was
// left out.
TEST(PublishedListUpdateTest, APreambleAndTrailingCommentsLeaveNothingOut) {
  FakePlatform fake;
  FakeUpdateView view{fake.journal};
  fake.hosts.content = "127.0.0.1 localhost\r\n";
  const std::string block =
      "# GitHub Host Start\n"
      "140.82.113.9 codeload.github.com #note\n"
      "140.82.112.3\tgithub.com\t# pinned here\n"
      "20.27.177.116 models.github.ai # models\n"
      "# GitHub Host End\n";
  fake.http.response = {200,
                        "# The addresses change; update daily.\n"
                        "# Source: https://example.org/hosts\n" + block};

  UpdateHosts(testing::ServicesOf(fake), view);

  EXPECT_EQ(*fake.hosts.content, "127.0.0.1 localhost\r\n\r\n" + block + "\r\n");
  ASSERT_TRUE(view.outcome);
  EXPECT_EQ(view.outcome->left_out, 0u);
}

// Lists shaped as the published ones are, through the whole update with its proof: the bytes
// of the hosts file after it, line breaks, columns and comments as the list wrote them; the
// merge ends the block with a CR LF of its own.
TEST(PublishedListUpdateTest, TheBlockKeepsTheListsBytesButWhatTheProofRepins) {
  using testing::FakeAddressProber;
  const auto verified = [](FakePlatform& f, const wchar_t* name, const wchar_t* address, long ms) {
    f.prober.Set(name, address, FakeAddressProber::Verified(ms));
  };
  const struct {
    const char* what;
    std::string list;
    std::function<void(FakePlatform&)> set_up;
    std::string block;  // what the file holds after "127.0.0.1 localhost\r\n"
    std::size_t left_out;
  } cases[] = {
      {"CRLF, notes before the start, IPv4 and IPv6 lines of one name, all verified",
       "# Source: https://example.org/hosts\r\n"
       "# Update daily.\r\n"
       "# GitHub Host Start\r\n"
       "\r\n"
       "140.82.112.3                  github.com # web\r\n"
       "2606:50c0:8000::154           github.com\r\n"
       "185.199.108.133               raw.githubusercontent.com\t# raw\r\n"
       "\r\n"
       "# Update time: 2026-12-30T08:00:00+08:00\r\n"
       "# GitHub Host End\r\n"
       "6.6.6.6 login.live.com\r\n",
       [&](FakePlatform& f) {
         verified(f, L"github.com", L"140.82.112.3", 50);
         verified(f, L"github.com", L"2606:50c0:8000::154", 60);
         verified(f, L"raw.githubusercontent.com", L"185.199.108.133", 40);
       },
       "\r\n# GitHub Host Start\r\n"
       "\r\n"
       "140.82.112.3                  github.com # web\r\n"
       "2606:50c0:8000::154           github.com\r\n"
       "185.199.108.133               raw.githubusercontent.com\t# raw\r\n"
       "\r\n"
       "# Update time: 2026-12-30T08:00:00+08:00\r\n"
       "# GitHub Host End\r\n\r\n",
       1},
      {"LF, a dead IPv6 line takes DNS's shorter address, its names and comment in their column",
       "# A note before the start\n"
       "# GitHub Host Start\n"
       "140.82.112.3 github.com # v4\n"
       "2606:50c0:8000::154 github.com # v6\n"
       "# GitHub Host End\n",
       [&](FakePlatform& f) {
         verified(f, L"github.com", L"140.82.112.3", 50);
         f.dns.servers[L"223.5.5.5"].records["github.com"] = {"2606:50c0:8000::9"};
         verified(f, L"github.com", L"2606:50c0:8000::9", 55);
       },
       "\r\n# GitHub Host Start\n"
       "140.82.112.3 github.com # v4\n"
       "2606:50c0:8000::9   github.com # v6\n"
       "# GitHub Host End\n\r\n",
       0},
      {"mixed breaks, a shared line split apart, the end marker without a break",
       "# GitHub Host Start\r\n"
       "140.82.112.3 github.com gist.github.com # both\r\n"
       "2606:50c0:8000::154\tgist.github.com\n"
       "# GitHub Host End",
       [&](FakePlatform& f) {
         f.dns.servers[L"223.5.5.5"].records["github.com"] = {"20.205.243.166"};
         verified(f, L"github.com", L"20.205.243.166", 30);
         verified(f, L"gist.github.com", L"140.82.112.3", 40);
       },
       "\r\n# GitHub Host Start\r\n"
       "20.205.243.166 github.com # both\r\n"
       "140.82.112.3 gist.github.com\r\n"
       "# GitHub Host End\r\n",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    FakeUpdateView view{fake.journal};
    fake.hosts.content = "127.0.0.1 localhost\r\n";
    fake.http.response = {200, c.list};
    c.set_up(fake);

    UpdateHosts(testing::ServicesOf(fake), view);

    EXPECT_EQ(*fake.hosts.content, "127.0.0.1 localhost\r\n" + c.block);
    ASSERT_TRUE(view.outcome);
    EXPECT_EQ(view.outcome->left_out, c.left_out);
  }
}

TEST(HostileListUpdateTest, AListWithNoAddressLineLeftIsNotTakenAndNothingIsWritten) {
  FakePlatform fake;
  FakeUpdateView view{fake.journal};
  fake.hosts.content = "127.0.0.1 localhost\r\n";
  view.working_copy = L"previous";
  fake.http.response = {200, "# GitHub Host Start\n127.0.0.1 github.com\n# GitHub Host End\n"};

  try {
    UpdateHosts(testing::ServicesOf(fake), view);
    ADD_FAILURE() << "the list was taken";
  } catch (const Failure& failure) {
    // The address's try says why its answer was refused.
    EXPECT_EQ(failure.number(), kInvalidArgument);
    ASSERT_FALSE(failure.causes().empty());
    EXPECT_THAT(failure.causes().front().note(), HasSubstr("public address"));
  }

  // Refused as the download's answer, like a list without markers: the file is never read.
  EXPECT_EQ(fake.journal.back(), "decode");
  EXPECT_EQ(*fake.hosts.content, "127.0.0.1 localhost\r\n");
  EXPECT_EQ(view.working_copy, L"previous");
  EXPECT_EQ(view.outcome, std::nullopt);
}

// Lists made of lines a hostile mirror might send, in any order and with any line breaks.
class HostileListGenerator {
 public:
  explicit HostileListGenerator(unsigned seed) : random_(seed) {}

  Bytes List() {
    Bytes list;
    // Lines before the list's own start marker line, between it and its end marker line, and
    // after; either marker line is sometimes missing or spoilt.
    Lines(list, Pick(3));
    if (Pick(8) != 0) list += MarkerLine("# GitHub Host Start");
    Lines(list, Pick(8));
    if (Pick(8) != 0) list += MarkerLine("# GitHub Host End");
    Lines(list, Pick(3));
    return list;
  }

  // `count` lines of one to three pieces each, address lines the likeliest.
  void Lines(Bytes& list, int count) {
    static const std::string_view kPieces[] = {
        "# GitHub Host Start", "# GitHub Host End", " # GitHub Host Start\t",
        "\xEF\xBB\xBF# GitHub Host Start", "# GitHub Host E# GitHub Host Endnd",
        "x# GitHub Host Start", "# GitHub Host", "140.82.112.3 github.com",
        "185.199.108.133\traw.githubusercontent.com", "2606:50c0:8000::153 GITHUB.com",
        "140.82.112.3 github-cloud.s3.amazonaws.com", "6.6.6.6 login.microsoftonline.com",
        "10.0.0.1 github.com", "0.0.0.0 github.com", "999.1.1.1 github.com",
        "140.82.112.3 github.com evil.example", "::1 github.com", "# comment", "",
        " ", "\t", "# Please Star:", "https://github.com/vantorel/github-hosts", "\x1B[2J",
        std::string_view("\0", 1), "\r", "\x85", "\xE4\xB8\xAD", "#", "1.2.3.4",
        "github.com", " ", "\f"};
    for (int i = 0; i < count; ++i) {
      if (Pick(3) == 0) {
        list += kPieces[7 + Pick(4)];  // one of the sound address lines alone
      } else {
        const int parts = 1 + Pick(3);
        for (int p = 0; p < parts; ++p) {
          list += kPieces[Pick(std::size(kPieces))];
          if (Pick(4) == 0) list += " ";
        }
      }
      if (Pick(20) == 0) list += Bytes(300, 'x');
      list += Break();
    }
  }

  // A marker line, now and then with blanks around the marker or a line break that spoils it.
  Bytes MarkerLine(std::string_view marker) {
    Bytes line;
    if (Pick(5) == 0) line += " ";
    line += marker;
    if (Pick(5) == 0) line += "\t";
    return line + Break();
  }

  const char* Break() {
    static const char* const kBreaks[] = {"\n", "\r\n", "\n", "\r\n", "\n", "\r\n", "\r", ""};
    return kBreaks[Pick(std::size(kBreaks))];
  }

  Bytes Hosts() {
    static const char* const kLines[] = {"127.0.0.1 localhost", "# mine", "", "\xD6\xD0",
                                         "# GitHub Host End", "::1 localhost  "};
    static const char* const kBreaks[] = {"\r\n", "\n"};
    Bytes hosts;
    const int lines = Pick(5);
    for (int i = 0; i < lines; ++i) {
      hosts += kLines[Pick(std::size(kLines))];
      // The last line may end without a break.
      if (i + 1 < lines || Pick(2) == 0) hosts += kBreaks[Pick(std::size(kBreaks))];
    }
    return hosts;
  }

 private:
  int Pick(std::size_t n) {
    return static_cast<int>(std::uniform_int_distribution<std::size_t>(0, n - 1)(random_));
  }

  std::mt19937 random_;
};

// Every line of `block` (the text between the markers, in the fake code page) is one a hosts
// file may take, checked without the grammar's own code: no control character but tab, no
// marker text, and blank, a comment, or a public address followed by the generator's GitHub
// names only, perhaps then a comment.
void ExpectOnlySoundLines(BytesView block, const Bytes& list) {
  std::size_t at = 0;
  while (at <= block.size()) {
    std::size_t lf = block.find('\n', at);
    if (lf == block.npos) lf = block.size();
    BytesView line = block.substr(at, lf - at);
    at = lf + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto context = [&] { return "line \"" + std::string(line) + "\" of list\n" + list; };
    for (unsigned char c : line) {
      ASSERT_TRUE(c == '\t' || (c >= 0x20 && c != 0x7F)) << context();
    }
    ASSERT_EQ(line.find("# GitHub Host Start"), line.npos) << context();
    ASSERT_EQ(line.find("# GitHub Host End"), line.npos) << context();
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == line.npos || line[first] == '#') continue;
    std::vector<std::string> fields;
    for (std::size_t f = first; f < line.size();) {
      // A comment after the names is the hosts file's too: it ends the fields.
      if (fields.size() >= 2 && line[f] == '#') break;
      const std::size_t end = std::min(line.find_first_of(" \t", f), line.size());
      fields.emplace_back(line.substr(f, end - f));
      f = line.find_first_not_of(" \t", end);
      if (f == line.npos) break;
    }
    ASSERT_GE(fields.size(), 2u) << context();
    const std::optional<IpAddress> address = ParseIpAddress(fields[0]);
    ASSERT_TRUE(address && IsPublicUnicast(*address)) << context();
    // The GitHub names the generator writes; its other names are foreign.
    for (std::size_t i = 1; i < fields.size(); ++i) {
      std::string name = fields[i];
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_TRUE(name == "github.com" || name == "raw.githubusercontent.com" ||
                  name == "github-cloud.s3.amazonaws.com")
          << context();
    }
  }
}

// The rounds: each is a whole update, whose download and proof start threads of their own,
// which Wine starts slowly: 2,000 rounds took 13 s of a quiet machine there (65-92 s of the
// test's 105 s limit under load) against 1 s natively. The code under test is the same portable
// code in both builds, so the native build runs the most rounds and the Windows one a quarter
// of them (3.4 s at a load of 17 on 15 cores), enough to see its compiler's build of it.
#ifdef _WIN32
constexpr int kPropertyRounds = 500;
#else
constexpr int kPropertyRounds = 2000;
#endif

TEST(HostileListPropertyTest, AFirstUpdateThenRemovalGivesBackTheFileAndNothingLiesOutside) {
  HostileListGenerator generate(20261224);
  int updated = 0;
  for (int round = 0; round < kPropertyRounds; ++round) {
    const Bytes original = generate.Hosts();
    const Bytes list = generate.List();
    FakePlatform fake;
    FakeUpdateView view{fake.journal};
    fake.hosts.content = original;
    fake.http.response = {200, list};
    try {
      UpdateHosts(testing::ServicesOf(fake), view);
    } catch (const Failure& failure) {
      // A refused list leaves the file as it was.
      ASSERT_EQ(failure.number(), kInvalidArgument) << failure.what();
      ASSERT_EQ(*fake.hosts.content, original) << list;
      continue;
    }
    ++updated;
    const Bytes after = *fake.hosts.content;
    // The update added exactly one block at the end and changed nothing before it.
    ASSERT_EQ(after.compare(0, original.size(), original), 0) << list;
    const BytesView added = BytesView(after).substr(original.size());
    const BytesView start = "\r\n# GitHub Host Start";
    ASSERT_TRUE(added.starts_with(start)) << list;
    const std::size_t end_at = added.find("# GitHub Host End");
    ASSERT_NE(end_at, added.npos) << list;
    ASSERT_EQ(added.find("# GitHub Host Start", start.size()), added.npos) << list;
    const BytesView past_end = added.substr(end_at + BytesView("# GitHub Host End").size());
    ASSERT_TRUE(past_end == "\r\n" || past_end == "\n\r\n" || past_end == "\r\n\r\n") << list;
    ExpectOnlySoundLines(added.substr(start.size(), end_at - start.size()), list);

    RemoveHostsBlock(testing::ServicesOf(fake).hosts, view);
    ASSERT_EQ(*fake.hosts.content, original) << "list:\n" << list;
  }
  // The generator must reach both outcomes often for the property to say anything: each in
  // more than a tenth of the rounds.
  EXPECT_GT(updated, kPropertyRounds / 10) << "of " << kPropertyRounds;
  EXPECT_LT(updated, kPropertyRounds - kPropertyRounds / 10) << "of " << kPropertyRounds;
}

}  // namespace
}  // namespace hostwick
