/*
 * Runs the update, the restore and the removal against fakes of the hosts file, its backup, the
 * HTTP download and the process launcher, then looks at what the fakes hold. One rule runs through
 * it: the bytes a change replaces go to the backup first, and a change that fails takes that
 * backup back. The fakes share one journal, which is how the order of steps is checked.
 * BackedUpHostsFile, PlanBlockRemoval and ReadHostsCommandState are also tested directly.
 */
#include "update/hosts_commands.h"

#include <algorithm>
#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hosts/backed_up_hosts_file.h"
#include "hosts/constants.h"
#include "hosts/remove_block.h"
#include "testing/failure_matchers.h"
#include "testing/fake_platform.h"
#include "update/fake_services.h"
#include "update/fake_update_view.h"

namespace hostwick {
namespace {

using ::testing::HasSubstr;
using testing::FakePlatform;
using testing::FakeUpdateView;
using testing::ThrowsFailure;

// The two lists differ only in the address, so going from one to the other gives an update
// something to change.
const char kList[] = "# GitHub Host Start\n140.82.112.3 github.com\n# GitHub Host End\n";
const char kOtherList[] = "# GitHub Host Start\n140.82.112.4 github.com\n# GitHub Host End\n";

class HostsCommandsTest : public ::testing::Test {
 protected:
  CommandServices services() { return testing::ServicesOf(fake); }
  void Run(HostsCommand command) { RunHostsCommand(command, services(), view); }

  // `view` is built from `fake.journal`, so `fake` has to be declared before it.
  FakePlatform fake;
  FakeUpdateView view{fake.journal};
};

TEST_F(HostsCommandsTest, EachUpdateThatChangesTheFileKeepsTheBytesItReplaces) {
  fake.hosts.content = "127.0.0.1 localhost\r\n";
  fake.http.response = {200, kList};
  Run(HostsCommand::kUpdate);
  EXPECT_EQ(fake.backup.content, "127.0.0.1 localhost\r\n");
  const Bytes after_first = *fake.hosts.content;

  fake.http.response = {200, kOtherList};
  Run(HostsCommand::kUpdate);
  EXPECT_EQ(fake.backup.content, after_first) << "one generation: the file before the latest change";
  ASSERT_TRUE(view.outcome);
  EXPECT_EQ(view.outcome->command, HostsCommand::kUpdate);
  EXPECT_EQ(view.outcome->left_out, 0u);

  // The same list again changes nothing, so the backup stays the file before the last change.
  const Bytes after_second = *fake.hosts.content;
  // The block was already rewritten from this list, so the merge yields the same bytes again.
  // Three updates therefore make two backup writes, as the last line checks.
  Run(HostsCommand::kUpdate);
  EXPECT_EQ(*fake.hosts.content, after_second);
  EXPECT_EQ(fake.backup.content, after_first);
  EXPECT_EQ(fake.backup.writes, 2);
}

TEST_F(HostsCommandsTest, TheBackupIsWrittenBeforeTheHostsFile) {
  fake.hosts.content = "a\r\n";
  fake.http.response = {200, kList};
  Run(HostsCommand::kUpdate);
  // If the hosts file were replaced first and the backup then failed, the old bytes would be gone.
  // The positions of the two entries in the journal give the order.
  const auto& j = fake.journal;
  const auto backup_write = std::find(j.begin(), j.end(), "backup.replace");
  const auto hosts_write = std::find(j.begin(), j.end(), "hosts.replace");
  ASSERT_NE(backup_write, j.end());
  EXPECT_LT(backup_write, hosts_write);
}

TEST_F(HostsCommandsTest, RestoreSwapsTheFilesSoASecondRestoreRedoes) {
  fake.hosts.content = "original\r\n";
  fake.http.response = {200, kList};
  Run(HostsCommand::kUpdate);
  const Bytes updated = *fake.hosts.content;
  // The update launched a DNS flush as well; unless it is cleared, the count below would be two.
  fake.launcher.launches.clear();

  Run(HostsCommand::kRestore);
  EXPECT_EQ(fake.hosts.content, "original\r\n");
  EXPECT_EQ(fake.backup.content, updated);
  EXPECT_EQ(view.outcome, CommandOutcome{HostsCommand::kRestore});
  ASSERT_EQ(fake.launcher.launches.size(), 1u);
  EXPECT_EQ(fake.launcher.launches[0].command_line, FlushDnsCommand);
  EXPECT_EQ(fake.launcher.launches[0].show, ShowMode::kMinimized);

  Run(HostsCommand::kRestore);
  EXPECT_EQ(fake.hosts.content, updated);
  EXPECT_EQ(fake.backup.content, "original\r\n");
}

TEST_F(HostsCommandsTest, RestoreOfAnEmptyBackupEmptiesTheFile) {
  // A missing hosts file is created empty by the update's read; that empty file is the backup.
  fake.http.response = {200, kList};
  Run(HostsCommand::kUpdate);
  // This compares an optional, so it fails when no backup was written: an empty backup is not a
  // missing one.
  ASSERT_EQ(fake.backup.content, "");
  Run(HostsCommand::kRestore);
  EXPECT_EQ(fake.hosts.content, "");
}

TEST_F(HostsCommandsTest, RemoveTakesTheBlockOutKeepsABackupAndFlushes) {
  fake.hosts.content = "a\r\n";
  fake.http.response = {200, kList};
  Run(HostsCommand::kUpdate);
  const Bytes updated = *fake.hosts.content;
  fake.launcher.launches.clear();

  Run(HostsCommand::kRemoveBlock);
  // The update put "\r\n" and the list with its final "\n" behind "a\r\n"; the removal takes both
  // of those breaks out along with the block.
  EXPECT_EQ(fake.hosts.content, "a\r\n");
  EXPECT_EQ(fake.backup.content, updated);
  EXPECT_EQ(view.outcome, CommandOutcome{HostsCommand::kRemoveBlock});
  ASSERT_EQ(fake.launcher.launches.size(), 1u);
  EXPECT_EQ(fake.launcher.launches[0].command_line, FlushDnsCommand);

  Run(HostsCommand::kRestore);
  EXPECT_EQ(fake.hosts.content, updated) << "a removal is taken back like an update";
}

// What each failing command leaves: both files as they were, no flush and no outcome shown.
TEST_F(HostsCommandsTest, FailuresChangeNeitherFileAndStartNothing) {
  struct Case {
    const char* name;
    HostsCommand command;
    std::optional<Bytes> hosts;
    std::optional<Bytes> backup;
    long number;
    const char* in_note;
  };
  // All four failures come before the first write: the missing backup is noticed before the hosts
  // file is read, the missing or unclosed block while the removal is planned. The "old" backups
  // are there to show that they stay.
  const Case cases[] = {
      {"restore_without_backup", HostsCommand::kRestore, "a\r\n", std::nullopt, kNoBackup,
       "no backup"},
      {"remove_without_block", HostsCommand::kRemoveBlock, "a\r\n", "old", kNoBlock,
       "no \"# GitHub Host Start\" block"},
      {"remove_without_hosts_file", HostsCommand::kRemoveBlock, std::nullopt, std::nullopt,
       kNoBlock, "nothing to remove"},
      {"remove_start_without_end", HostsCommand::kRemoveBlock, "# GitHub Host Start\r\n1 a\r\n",
       "old", kBlockWithoutEnd, "no \"# GitHub Host End\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform f;
    FakeUpdateView v{f.journal};
    f.hosts.content = c.hosts;
    f.backup.content = c.backup;
    EXPECT_THAT(
        [&] {
          RunHostsCommand(c.command, testing::ServicesOf(f), v);
        },
        ThrowsFailure(c.number, HasSubstr(c.in_note)));
    // Compares optionals, so for the row without a hosts file it also checks that none was
    // created.
    EXPECT_EQ(f.hosts.content, c.hosts);
    EXPECT_EQ(f.backup.content, c.backup);
    EXPECT_EQ(f.hosts.writes + f.backup.writes, 0);
    EXPECT_TRUE(f.launcher.launches.empty());
    EXPECT_EQ(v.outcome, std::nullopt);
  }
}

// A failed replace of the hosts file costs no generation of the backup and leaves no backup that
// was not there before.
TEST_F(HostsCommandsTest, AFailedHostsReplaceGivesTheBackupBackItsBytes) {
  struct Case {
    const char* name;
    HostsCommand command;
    std::optional<Bytes> backup_before;
    std::optional<Bytes> backup_after;
  };
  // A restore without an older backup has no row, because it ends with kNoBackup before it reaches
  // the replace.
  const Case cases[] = {
      {"update", HostsCommand::kUpdate, "older", "older"},
      {"restore", HostsCommand::kRestore, "older", "older"},
      {"remove", HostsCommand::kRemoveBlock, "older", "older"},
      // Without an older backup there is none afterwards, so that the window does not offer
      // to restore a file that was never changed.
      {"update_without_older_backup", HostsCommand::kUpdate, std::nullopt, std::nullopt},
      {"remove_without_older_backup", HostsCommand::kRemoveBlock, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform f;
    FakeUpdateView v{f.journal};
    // The file holds a block so that the removal, too, gets as far as the failing replace.
    f.hosts.content = "a\r\n\r\n# GitHub Host Start\r\n# GitHub Host End\r\n";
    f.backup.content = c.backup_before;
    f.http.response = {200, kList};
    f.hosts.write_failure = Failure(5, "Access is denied.");
    EXPECT_THAT(
        [&] {
          RunHostsCommand(c.command, testing::ServicesOf(f), v);
        },
        ThrowsFailure(5, "Access is denied."));
    EXPECT_EQ(f.hosts.content, "a\r\n\r\n# GitHub Host Start\r\n# GitHub Host End\r\n");
    EXPECT_EQ(f.backup.content, c.backup_after);
    EXPECT_TRUE(f.launcher.launches.empty());
  }
}

// Another program's change between a command's read and its replace is read again: the backup
// holds it, so that nothing it wrote is lost, and the command works on it.
TEST_F(HostsCommandsTest, AChangeByAnotherProgramIsReadAgainAndBackedUp) {
  const Bytes block = "# GitHub Host Start\r\n# GitHub Host End\r\n";
  struct Case {
    const char* name;
    HostsCommand command;
    Bytes changed;   // what the other program writes
    Bytes expected;  // the hosts file afterwards
  };
  // The update's result takes its inner breaks from the list and keeps the file's "\r\n" behind
  // the end marker. The restore must still write "backed up\r\n", the backup as it stood before
  // the first try, although that try had put "mine\r\n" and its block there for a moment.
  const Case cases[] = {
      {"update", HostsCommand::kUpdate, "theirs\r\n\r\n" + block,
       "theirs\r\n\r\n# GitHub Host Start\n140.82.112.3 github.com\n\n# GitHub Host End\r\n"},
      {"restore", HostsCommand::kRestore, "theirs\r\n", "backed up\r\n"},
      {"remove", HostsCommand::kRemoveBlock, "theirs\r\n\r\n" + block, "theirs\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform f;
    FakeUpdateView v{f.journal};
    f.hosts.content = "mine\r\n\r\n" + block;
    f.backup.content = "backed up\r\n";
    f.http.response = {200, kList};
    // One change only: the first try fails with HostsFileChanged and the retry succeeds. A second
    // change would reach the caller.
    f.hosts.changes_by_another_program = {c.changed};
    RunHostsCommand(c.command, testing::ServicesOf(f), v);
    EXPECT_EQ(f.hosts.content, c.expected);
    EXPECT_EQ(f.backup.content, c.changed);
  }
}

// The backup comes first, so a full disk stops the update while the hosts file is still untouched.
TEST_F(HostsCommandsTest, ABackupThatCannotBeWrittenStopsTheChange) {
  fake.hosts.content = "a\r\n";
  fake.http.response = {200, kList};
  fake.backup.write_failure = Failure(112, "There is not enough space on the disk.");
  EXPECT_THAT([&] { Run(HostsCommand::kUpdate); },
              ThrowsFailure(112, "There is not enough space on the disk."));
  EXPECT_EQ(fake.hosts.content, "a\r\n");
  EXPECT_EQ(fake.hosts.writes, 0);
}

// The backup is written before the hosts file changes and taken back completely when the change
// fails, whichever way it fails; a failure to take it back does not hide the change's own.
TEST(BackedUpHostsFileTest, AFailedChangeTakesItsBackupBack) {
  struct Case {
    const char* name;
    std::optional<Bytes> backup_before;
    // Arranges how the change is to fail. A plain function pointer is enough because the lambdas
    // below capture nothing.
    void (*fail)(FakePlatform&);
    long number;
    std::vector<std::string> journal;
  };
  const auto write_fails = [](FakePlatform& f) {
    f.hosts.write_failure = Failure(5, "Access is denied.");
  };
  // ReplaceAll is called here without RetryOnceIfChanged, so the first change by another program
  // already surfaces as a failure.
  const auto changed_meanwhile = [](FakePlatform& f) {
    f.hosts.changes_by_another_program = {"theirs"};
  };
  const auto write_fails_and_backup_stays = [](FakePlatform& f) {
    f.hosts.write_failure = Failure(5, "Access is denied.");
    f.backup.remove_failure = Failure(32, "The file is in use.");
  };
  // The last journal entry is the undo: an older backup gets its bytes written back, and without
  // one the new backup is removed. ReplaceAll makes the leading hosts read itself, since no read
  // came before it. In the last row the undo fails with 32, yet the caller must get 5, the reason
  // the change failed.
  const Case cases[] = {
      {"no_backup_before", std::nullopt, write_fails, 5,
       {"hosts.read_existing", "backup.read_existing", "backup.replace", "hosts.replace",
        "backup.remove"}},
      {"older_backup", "older", write_fails, 5,
       {"hosts.read_existing", "backup.read_existing", "backup.replace", "hosts.replace",
        "backup.replace"}},
      {"changed_by_another_program", std::nullopt, changed_meanwhile, kHostsFileChanged,
       {"hosts.read_existing", "backup.read_existing", "backup.replace", "hosts.replace",
        "backup.remove"}},
      {"removal_of_the_backup_fails", std::nullopt, write_fails_and_backup_stays, 5,
       {"hosts.read_existing", "backup.read_existing", "backup.replace", "hosts.replace",
        "backup.remove"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.hosts.content = "mine";
    fake.backup.content = c.backup_before;
    c.fail(fake);
    BackedUpHostsFile file(fake.hosts, fake.backup);
    try {
      file.ReplaceAll("new");
      // ADD_FAILURE records the error without leaving the test, so the journal and the backup are
      // still checked.
      ADD_FAILURE() << "the change succeeded";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), c.number);
    }
    EXPECT_EQ(fake.journal, c.journal);
    if (fake.backup.remove_failure) {
      EXPECT_EQ(fake.backup.content, "mine");  // the file as it still is: nothing lost
    } else {
      EXPECT_EQ(fake.backup.content, c.backup_before);
    }
  }
}

TEST(BackedUpHostsFileTest, AReplaceThatChangesNothingWritesNoBackup) {
  FakePlatform fake;
  fake.hosts.content = "same";
  BackedUpHostsFile file(fake.hosts, fake.backup);
  // The runs count as one sequence: "sa" and "me" make "same", which equals the file, so no backup
  // is written although the hosts file still gets its write.
  const BytesView runs[] = {"sa", "me"};
  file.ReplaceAll(runs);
  EXPECT_FALSE(fake.backup.content.has_value());
  EXPECT_EQ(fake.hosts.writes, 1);
  file.ReplaceAll("same\r\n");
  EXPECT_EQ(fake.backup.content, "same");
}

TEST(HostsCommandStateTest, EachItemIsOfferedOnlyWhenItCanDoSomething) {
  struct Case {
    std::optional<Bytes> hosts;
    std::optional<Bytes> backup;
    bool unreadable;
    bool can_restore;
    bool can_remove;
  };
  // A start marker is enough for the removal to be offered, even in mid-line and without an end;
  // running it on such a file then fails with kBlockWithoutEnd. In the last row both files exist
  // but cannot be read, which counts as missing.
  const Case cases[] = {
      {std::nullopt, std::nullopt, false, false, false},
      {"127.0.0.1 localhost", std::nullopt, false, false, false},
      {"a # GitHub Host Start", "", false, true, true},  // an empty backup is a backup
      {"# GitHub Host Start\r\n# GitHub Host End\r\n", "x", false, true, true},
      {"# GitHub Host Start\r\n# GitHub Host End\r\n", "x", true, false, false},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.hosts.content = c.hosts;
    fake.backup.content = c.backup;
    if (c.unreadable) {
      fake.hosts.read_failure = Failure(5, "Access is denied.");
      fake.backup.read_failure = Failure(5, "Access is denied.");
    }
    const HostsCommandState state = ReadHostsCommandState(testing::ServicesOf(fake).hosts);
    EXPECT_EQ(state.can_restore, c.can_restore) << ::testing::PrintToString(c.hosts);
    EXPECT_EQ(state.can_remove, c.can_remove) << ::testing::PrintToString(c.hosts);
    EXPECT_EQ(fake.hosts.writes + fake.backup.writes, 0);
    EXPECT_EQ(fake.hosts.content, c.hosts) << "looking creates no file";
  }
}

// The defining property: for a hosts file without a block and a published-style list, removal
// after the first update, and after any later one, gives back the file's original bytes.
TEST(RemoveBlockTest, RemovalAfterAnUpdateGivesBackTheOriginalBytes) {
  // The originals differ in how they end, because the break the update puts before the block must
  // come out again without taking one of the file's own: "a\r" becomes "a\r\r\n" in front of the
  // block and has to return as "a\r", and "\r\n" must not shrink to nothing. One holds an end
  // marker without a start, which must not be taken for the new block's end.
  const Bytes originals[] = {
      "",
      "127.0.0.1 localhost",
      "127.0.0.1 localhost\r\n",
      "127.0.0.1 localhost\n::1 localhost\n",
      "# only a comment\r\n\r\n\r\n",
      "\r\n",
      "\n",
      "a\r",
      "# GitHub Host End stands here alone\r\n",
      "\xEF\xBB\xBF# \xD6\xD0\xCE\xC4\r\n127.0.0.1 x # no final break",
  };
  // What follows the list's end marker lands behind the block on the first update, so the removal
  // has to take "\r\n", "\n" or nothing there.
  const char* endings[] = {"\r\n", "\n", ""};
  for (const Bytes& original : originals) {
    for (const char* ending : endings) {
      SCOPED_TRACE(::testing::Message() << "original " << ::testing::PrintToString(original)
                                        << ", list ending " << ::testing::PrintToString(ending));
      testing::FakePlatform fake;
      testing::FakeUpdateView view{fake.journal};
      const CommandServices services = testing::ServicesOf(fake);
      fake.hosts.content = original;
      fake.http.response = {200, Bytes("# GitHub Host Start\n140.82.112.3 github.com\n"
                                       "# Please Star: https://github.com/vantorel/github-hosts\n"
                                       "# GitHub Host End") +
                                     ending};

      RunHostsCommand(HostsCommand::kUpdate, services, view);
      const Bytes after_update = *fake.hosts.content;
      const BlockRemoval removal = PlanBlockRemoval(after_update);
      EXPECT_EQ(Bytes(removal.before) + Bytes(removal.after), original);

      // This update rewrites the block that the first one appended. The bytes outside the markers
      // stay as they were, so the removal still finds the same breaks to take out.
      RunHostsCommand(HostsCommand::kUpdate, services, view);
      RunHostsCommand(HostsCommand::kRemoveBlock, services, view);
      EXPECT_EQ(*fake.hosts.content, original);
    }
  }
}

}  // namespace
}  // namespace hostwick
