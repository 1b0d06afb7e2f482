/*
 * Drives UpdateHosts from download to outcome against fakes, and tests the text removals of
 * CleanHostsList on their own. A test puts the old hosts file and the server's answer into the
 * fake platform, runs the update and reads the results back from the same fake and from the view.
 * Platform and view write to one journal, so the order of download, read, backup, write, launch
 * and outcome can be compared as a single sequence. A table of failing steps closes the file and
 * checks that an update stops where it fails, without an outcome, and keeps what was done before.
 */
#include "update/update_hosts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <iterator>
#include <optional>
#include <utility>

#include "download/hosts_list_addresses.h"
#include "hosts/constants.h"
#include "hosts/hosts_block.h"
#include "platform/stop.h"
#include "testing/failure_matchers.h"
#include "testing/fake_platform.h"
#include "update/fake_services.h"
#include "update/fake_update_view.h"

namespace hostwick {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::FakePlatform;
using testing::FakeUpdateView;
using testing::ThrowsFailure;

// The published list as it comes: its own markers, the star prompt and the project's address.
const char kList[] =
    "# GitHub Host Start\n"
    "140.82.112.4 github.com\n"
    "# Please Star: https://github.com/vantorel/github-hosts\n"
    "# GitHub Host End\n";
// What cleaning makes of kList. The project's address goes first, which leaves "# Please Star: ";
// then the prompt goes together with its '#', since only a space follows it. That space and the
// line break stay, so the block keeps its four lines.
const wchar_t kCleanList[] =
    L"# GitHub Host Start\n"
    L"140.82.112.4 github.com\n"
    L" \n"
    L"# GitHub Host End\n";
// The same block in the bytes the hosts file receives. It is plain ASCII, so the tests expect it
// from the encoder unaltered and add only the line breaks that the merge puts around it.
const char kCleanListBytes[] =
    "# GitHub Host Start\n"
    "140.82.112.4 github.com\n"
    " \n"
    "# GitHub Host End\n";

// GoogleTest builds a new fixture for each test, so nothing is carried from one test to the next,
// while several Run() calls inside one test work on the same hosts file.
class UpdateHostsTest : public ::testing::Test {
 protected:
  // Returns once the whole update has ended. No stop is passed, and a Failure is not caught here,
  // so one that a test does not expect fails that test.
  void Run() {
    UpdateHosts(testing::ServicesOf(fake), view);
  }

  // Must stay declared before the view: members are initialized in declaration order, and the view
  // is built from this object's journal.
  FakePlatform fake;
  FakeUpdateView view{fake.journal};
};

// The prober is given no address here, so the proof verifies nothing and the list is written with
// the address it came with. The proof still announces "1" as its count: the list holds one address
// and the hosts file has no block to add candidates from.
TEST_F(UpdateHostsTest, FirstUpdateAppendsTheCleanedListAndReportsSuccess) {
  fake.hosts.content = "127.0.0.1 localhost";
  fake.http.response = {200, kList};

  Run();

  // The append puts a CR LF in front of the block, which ends the unfinished localhost line, and
  // another behind it, after the block's own line feed.
  EXPECT_EQ(*fake.hosts.content, std::string("127.0.0.1 localhost\r\n") + kCleanListBytes + "\r\n");
  EXPECT_EQ(view.working_copy, kCleanList);
  ASSERT_TRUE(view.outcome);
  EXPECT_EQ(view.outcome->command, HostsCommand::kUpdate);
  EXPECT_EQ(view.outcome->left_out, 0u);
  // Exactly one request: the first address answered with a usable list, so no further one is
  // asked.
  EXPECT_THAT(fake.http.requests, ElementsAre(Text(HostsListUrl) + L"?rNum=5000"));
  ASSERT_EQ(fake.launcher.launches.size(), 1u);
  EXPECT_EQ(fake.launcher.launches[0].command_line, FlushDnsCommand);
  EXPECT_EQ(fake.launcher.launches[0].show, ShowMode::kMinimized);
  // The steps, in order: download, the proof's look at the current block (which creates
  // nothing), read, the backup, write, the block written shown once, flush, status.
  EXPECT_THAT(fake.journal,
              ElementsAre("http.get", "decode", "hosts.read_existing", "hosts.read",
                          "backup.read_existing", "backup.replace", "hosts.replace",
                          "view.working_copy", "launch", "view.outcome"));
  EXPECT_EQ(fake.backup.content, "127.0.0.1 localhost") << "the file as it was before";
  // What the view is told the update is doing: each step as it begins, each address asked.
  EXPECT_THAT(view.steps, ElementsAre(std::pair(UpdateStep::kDownload, Text()),
                                      std::pair(UpdateStep::kDownload, Text(L"cdn.jsdelivr.net")),
                                      std::pair(UpdateStep::kClean, Text()),
                                      std::pair(UpdateStep::kProve, Text()),
                                      std::pair(UpdateStep::kProve, Text(L"1")),
                                      std::pair(UpdateStep::kWrite, Text())));
}

// The first run finds no block and appends one; the runs after it find that block and replace it.
// Three rewrites are compared because a break added on each run would only show from the second
// one on.
TEST_F(UpdateHostsTest, LaterUpdatesRewriteTheBlockInPlaceWithoutGrowth) {
  fake.hosts.content = "# mine\r\n";
  fake.http.response = {200, kList};
  Run();
  // A copy, since the runs below change the fake's content.
  const std::string after_first = *fake.hosts.content;

  std::vector<std::string> rewrites;
  for (int i = 0; i < 3; ++i) {
    Run();
    rewrites.push_back(*fake.hosts.content);
  }

  // The rewrite keeps the file's end marker and what follows it, and puts the list's final line
  // feed in front of that marker. Hence the empty line before "# GitHub Host End", one byte more
  // than the append wrote. The CR LF after "# mine" is the one the append added although the line
  // was already ended.
  const std::string expected = "# mine\r\n\r\n# GitHub Host Start\n140.82.112.4 github.com\n \n\n"
                               "# GitHub Host End\n\r\n";
  EXPECT_THAT(rewrites, ElementsAre(expected, expected, expected));
  EXPECT_EQ(after_first.size(), expected.size() - 1) << "the block gains the list's own break";
  EXPECT_EQ(view.working_copy, kCleanList);
}

// The old block sits on a single line, so the markers are found inside a line too. This list has
// no break after its end marker, so no empty line appears before it. The CR LF comes from the
// file's missing last break; the second run finds it there and adds none.
TEST_F(UpdateHostsTest, RewriteOfAFileNotEndingInALineBreakAddsCrLfOnce) {
  fake.hosts.content = "a\r\n# GitHub Host Start old # GitHub Host End";
  fake.http.response = {200, "# GitHub Host Start\n1.2.3.4 github.com\n# GitHub Host End"};
  Run();
  EXPECT_EQ(*fake.hosts.content,
            "a\r\n# GitHub Host Start\n1.2.3.4 github.com\n# GitHub Host End\r\n");
  Run();
  EXPECT_EQ(*fake.hosts.content,
            "a\r\n# GitHub Host Start\n1.2.3.4 github.com\n# GitHub Host End\r\n");
}

// A file that does not exist is merged as an empty one: the append's leading CR LF is written even
// though no line stands before it.
TEST_F(UpdateHostsTest, MissingHostsFileIsCreatedAndReceivesTheList) {
  fake.hosts.content.reset();
  fake.http.response = {200, kList};
  Run();
  EXPECT_EQ(*fake.hosts.content, std::string("\r\n") + kCleanListBytes + "\r\n");
}

// The bytes around the block fit no single encoding, so they survive only because the merge copies
// them as they are and converts nothing but the list. What lay between the old markers, with its
// CR LF breaks, is replaced; the closing CR LF is added because the last line has none.
TEST_F(UpdateHostsTest, BytesOutsideTheBlockSurviveInAnyEncoding) {
  const std::string before =
      "\xEF\xBB\xBF# \xE4\xB8\xAD\xE6\x96\x87 utf-8\r\n# \xD6\xD0\xCE\xC4 gbk\r\n# \xFF\x80\x81\r\n";
  const std::string after = "\r\n# \xD6\xD0 after\r\n# no final break \xB2";
  fake.hosts.content = before + "# GitHub Host Start\r\nold\r\n# GitHub Host End" + after;
  fake.http.response = {200, "# GitHub Host Start\n1.2.3.4 github.com\n# GitHub Host End\n"};

  Run();

  EXPECT_EQ(*fake.hosts.content, before + "# GitHub Host Start\n1.2.3.4 github.com\n\n"
                                          "# GitHub Host End" + after + "\r\n");
}

TEST_F(UpdateHostsTest, CharactersTheCodePageLacksAreWrittenAsQuestionMarks) {
  // The fake decoder widens bytes, so 0xE9 arrives as U+00E9, which the fake code page lacks.
  fake.hosts.content = "";
  fake.http.response = {200, "# GitHub Host Start\n# caf\xE9\n1.2.3.4 github.com\n# GitHub Host End\n"};
  Run();
  EXPECT_EQ(*fake.hosts.content,
            "\r\n# GitHub Host Start\n# caf?\n1.2.3.4 github.com\n# GitHub Host End\n\r\n");
  // The view is handed the list as text, before its conversion to the code page, so it still shows
  // the character that the file holds as '?'.
  EXPECT_EQ(view.working_copy,
            L"# GitHub Host Start\n# caf\u00E9\n1.2.3.4 github.com\n# GitHub Host End\n");
}

// The retry covers reading as well as writing: the second attempt plans its merge from the file as
// the other program left it, which is why "# mine" is gone from the result. A second change in a
// row is not retried, and the failure leaves before the DNS flush.
TEST_F(UpdateHostsTest, ChangeByAnotherProgramIsMergedAgainOnceNotOverwritten) {
  const struct {
    const char* name;
    // Each entry is what the other program puts into the file during one attempt: one entry spoils
    // the first attempt only, two spoil both.
    std::deque<Bytes> changes;
    bool succeeds;
  } cases[] = {
      {"changed once", {"# theirs\r\n"}, true},
      {"changed twice", {"# theirs\r\n", "# theirs, again\r\n"}, false},
  };
  for (const auto& c : cases) {
    FakePlatform platform;
    FakeUpdateView window{platform.journal};
    platform.hosts.content = "# mine\r\n";
    platform.hosts.changes_by_another_program = c.changes;
    platform.http.response = {200, kList};
    const auto run = [&] {
      UpdateHosts(testing::ServicesOf(platform), window);
    };
    if (c.succeeds) {
      run();
      // The other program's file, with the list merged in.
      EXPECT_EQ(*platform.hosts.content,
                std::string("# theirs\r\n\r\n") + kCleanListBytes + "\r\n") << c.name;
      ASSERT_TRUE(window.outcome) << c.name;
      EXPECT_EQ(window.outcome->command, HostsCommand::kUpdate) << c.name;
      EXPECT_EQ(platform.launcher.launches.size(), 1u) << c.name;
    } else {
      EXPECT_THAT(run, ThrowsFailure(kHostsFileChanged)) << c.name;
      EXPECT_EQ(*platform.hosts.content, "# theirs, again\r\n") << c.name;
      EXPECT_EQ(window.outcome, std::nullopt) << c.name;
      EXPECT_TRUE(platform.launcher.launches.empty()) << c.name;
    }
    // An attempt refused because of a change does not count as a write, so the retried update
    // shows 1 and the abandoned one 0.
    EXPECT_EQ(platform.hosts.writes, c.succeeds ? 1 : 0) << c.name;
  }
}

// The view ignores the text it is handed, so a correct file proves that the block was passed from
// step to step and not read back from the view. It does not override RunToEnd, so the write runs
// through the base class.
TEST_F(UpdateHostsTest, TheListFlowsAsDataNotThroughTheWorkingCopy) {
  // A view that shows something else than it was given must not change what is written.
  class GarblingView final : public UpdateView {
   public:
    void ShowStep(UpdateStep, const Text&) override {}
    void SetWorkingCopy(const Text&) override { ++writes; }
    void ShowOutcome(const CommandOutcome& shown) override { outcome = shown; }
    void ShowCheck(std::span<const CheckRow>, bool) override {}
    // Counts the calls of SetWorkingCopy, not writes of the file.
    int writes = 0;
    std::optional<CommandOutcome> outcome;
  } garbling;
  fake.hosts.content = "";
  fake.http.response = {200, kList};
  UpdateHosts(testing::ServicesOf(fake), garbling);
  EXPECT_EQ(*fake.hosts.content, std::string("\r\n") + kCleanListBytes + "\r\n");
  EXPECT_EQ(garbling.writes, 1) << "the block is shown once, after the write";
  ASSERT_TRUE(garbling.outcome);
  EXPECT_EQ(garbling.outcome->command, HostsCommand::kUpdate);
  EXPECT_EQ(garbling.outcome->left_out, 0u);
}

// Covers both ways to a cancel before the write: the stop token, which the proof and the write
// step look at, and a RunToEnd that returns false. Either one has to end in kCancelled with no
// write, no flush and no outcome.
TEST_F(UpdateHostsTest, AnUpdateGivenUpBeforeItsWriteLeavesTheFileAndEndsCancelled) {
  const struct {
    const char* name;
    bool stop_requested;
    bool write_given_up;
  } cases[] = {{"stop requested", true, false}, {"view gives the write up", false, true}};
  for (const auto& c : cases) {
    FakePlatform platform;
    FakeUpdateView window{platform.journal};
    platform.hosts.content = "# mine\r\n";
    platform.http.response = {200, kList};
    // Makes the view decline the write, so the write step gets false back and throws kCancelled
    // itself.
    window.give_up_write = c.write_given_up;
    StopSource stop;
    if (c.stop_requested) {
      // Asked for once the list has arrived: the download is over, the write not begun.
      window.on_step = [&stop](UpdateStep step) {
        // The step is announced before the cleaning starts, and cleaning does not look at the
        // token, so the stop takes effect in a later step.
        if (step == UpdateStep::kClean) stop.RequestStop();
      };
    }
    EXPECT_THAT([&] { UpdateHosts(testing::ServicesOf(platform), window, stop.Token()); },
                ThrowsFailure(kCancelled))
        << c.name;
    EXPECT_EQ(*platform.hosts.content, "# mine\r\n") << c.name;
    EXPECT_EQ(platform.hosts.writes, 0) << c.name;
    EXPECT_TRUE(platform.launcher.launches.empty()) << c.name;
    EXPECT_EQ(window.outcome, std::nullopt) << c.name;
  }
}

const Text kStart(BlockStartMarker);
const Text kEnd(BlockEndMarker);

// The list as the update's removals leave it.
Text Cleaned(const Text& list) { return CleanHostsList(list); }

// The space between prompt and address and the line's CR LF are left in place, so the list keeps
// its number of lines.
TEST(CleanHostsListTest, RemovesAddressThenPromptAndKeepsTheirLines) {
  const Text list = L"# a\r\n" + Text(StarPrompt) + L" " + Text(ProjectPageUrl) + L"\r\n1.2.3.4 github.com\r\n";
  EXPECT_EQ(Cleaned(list), L"# a\r\n \r\n1.2.3.4 github.com\r\n");
}

TEST(CleanHostsListTest, ListWithoutAddressOrPromptIsUnchanged) {
  const Text list = kStart + L"\n140.82.114.4 github.com\n" + kEnd + L"\n";
  EXPECT_EQ(Cleaned(list), list);
}

// The doubled address between "b" and "c" checks that a removal does not skip a match that begins
// right where the last one ended.
TEST(CleanHostsListTest, RemovesEveryOccurrenceNotJustTheFirst) {
  const Text url(ProjectPageUrl);
  const Text prompt(StarPrompt);
  EXPECT_EQ(Cleaned(L"a" + url + L"b" + url + url + L"c"), L"abc");
  // Where its line goes on, the prompt's '#' stays, so that the rest stays a comment.
  EXPECT_EQ(Cleaned(prompt + L"1" + prompt + L"2"), L"#1#2");
}

TEST(CleanHostsListTest, RemovesTheAddressFirstSoAPromptItSplitsIsRemovedToo) {
  // "# Please" + address + " Star:" only forms the prompt once the address is gone.
  const Text list = L"# Please" + Text(ProjectPageUrl) + L" Star:x";
  // In the other order the prompt would not be found while the address splits it, and "# Please
  // Star:x" would be left. The '#' stays because "x" follows on the same line.
  EXPECT_EQ(Cleaned(list), L"#x");
}

// What a failure at each step leaves: the file, the working copy and the status. An answer
// that is not a list is not taken, so it never reaches the working copy.
struct FailureCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything; they work on
  // the platform they are given.
  void (*arrange)(FakePlatform&);
  // The number of the Failure that leaves UpdateHosts; for an HTTP error it is the status itself,
  // such as 404.
  long number;
  // Text looked for in the failure's note or in the note of one of its causes.
  const char* in_note;
  const char* last_step;        // the journal's last entry: nothing after the failing step ran
  const wchar_t* working_copy;  // what the window shows afterwards: only ever a block written
  bool file_written;
};

// Holds a complete block, so a case that reaches the write replaces a block rather than appending
// one.
const char kOldFile[] = "# old\r\n# GitHub Host Start\r\nold\r\n# GitHub Host End\r\n";

// In the order of the update's steps. A list lacking both markers is reported by its start marker,
// and such lists stop at "decode", before the hosts file is touched. For "read_fails" the last
// entry is the merge's "hosts.read": a failure during the proof's earlier look at the file would
// not end the update. Only the flush fails after the write, so it alone leaves a new file and a
// new working copy.
const FailureCase kFailureCases[] = {
    {"download_fails", [](FakePlatform& f) { f.http.failure = Failure(12007, "name not resolved"); },
     12007, "name not resolved", "http.get", L"previous", false},
    {"status_404", [](FakePlatform& f) { f.http.response = {404, "Not Found"}; }, 404, "status",
     "http.get", L"previous", false},
    {"decode_fails", [](FakePlatform& f) { f.decoder.failure = Failure(1113, "no mapping"); },
     1113, "no mapping", "decode", L"previous", false},
    {"list_without_markers", [](FakePlatform& f) { f.http.response = {200, "<html>hi</html>"}; },
     kInvalidArgument, "# GitHub Host Start", "decode", L"previous", false},
    {"list_without_end_marker",
     [](FakePlatform& f) { f.http.response = {200, "# GitHub Host Start\n1 a\n"}; },
     kInvalidArgument, "# GitHub Host End", "decode", L"previous", false},
    {"read_fails", [](FakePlatform& f) { f.hosts.read_failure = Failure(32, "in use"); }, 32,
     "in use", "hosts.read", L"previous", false},
    {"file_block_without_end_marker",
     [](FakePlatform& f) { f.hosts.content = "# GitHub Host Start\r\nold\r\n"; }, kBlockWithoutEnd,
     "end marker", "hosts.read", L"previous", false},
    // The failed replace takes back the backup it had written first.
    {"write_fails", [](FakePlatform& f) { f.hosts.write_failure = Failure(5, "access denied"); },
     5, "access denied", "backup.remove", L"previous", false},
    {"flush_cannot_start", [](FakePlatform& f) { f.launcher.failure = Failure(2, "not found"); },
     2, "not found", "launch", kCleanList, true},
};

class UpdateHostsFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(UpdateHostsFailureTest, StopsAtTheFailingStepKeepingWhatRanBefore) {
  const FailureCase& c = GetParam();
  FakePlatform fake;
  FakeUpdateView view{fake.journal};
  fake.hosts.content = kOldFile;
  fake.http.response = {200, kList};
  // A recognizable earlier text, so that a working copy left alone can be told from one that was
  // emptied or replaced.
  view.working_copy = L"previous";
  c.arrange(fake);
  // Taken after arrange, which may put a different file in place of kOldFile.
  const std::string file_before = fake.hosts.content.value_or("");

  try {
    UpdateHosts(testing::ServicesOf(fake), view);
    // Records the failure without leaving the test, so the checks below still run and show what
    // the update did.
    ADD_FAILURE() << "the update succeeded";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), c.number) << failure.what();
    // A download's failure tells why in the try of each address.
    std::string said = failure.note();
    // Joins the notes of the causes to the failure's own, so one search covers both a failure
    // thrown directly and one that gathers several tries.
    for (const Failure& cause : failure.causes()) said += std::string("\n") + cause.note();
    EXPECT_THAT(said, HasSubstr(c.in_note));
  }

  EXPECT_EQ(fake.journal.back(), c.last_step);
  EXPECT_EQ(view.outcome, std::nullopt) << "no success after a failure";
  if (c.file_written) {
    // A failed flush does not undo the write: the new block stays in the file although the update
    // reports a failure.
    EXPECT_NE(fake.hosts.content.value_or(""), file_before);
  } else {
    EXPECT_EQ(fake.hosts.content.value_or(""), file_before);
  }
  EXPECT_EQ(view.working_copy, c.working_copy);
}

// The case's name becomes part of the test's name, so a new case needs a unique one made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Steps, UpdateHostsFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace hostwick
