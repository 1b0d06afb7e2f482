#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/failure.h"
#include "platform/scoped_handle_win.h"
#include "platform/win32_error_win.h"
#include "platform/win32_platform.h"
#include "testing/failure_matchers.h"
#include "testing/files_win.h"

namespace hostwick {
namespace {

using testing::ReadRaw;
using testing::WriteRaw;

// Where the child of the atomicity test replaces the file, over and over, until it is killed.
constexpr wchar_t kChildPathVariable[] = L"HOSTWICK_STORE_CHILD_PATH";
// The semaphore on which that child counts its finished replaces.
constexpr wchar_t kChildSemaphoreVariable[] = L"HOSTWICK_STORE_CHILD_SEMAPHORE";
// A folder on a nearly full disk, given by the script that mounts one.
constexpr char kFullDiskVariable[] = "HOSTWICK_TEST_FULL_DISK_DIR";
// A folder where one replace runs under strace, given by the script that traces it.
constexpr char kTracedVariable[] = "HOSTWICK_TEST_TRACED_DIR";

// Empties one level only: a folder inside would stay, and the last call would then fail unnoticed.
void RemoveFolder(const Text& folder) {
  for (const Text& name : testing::NamesIn(folder)) {
    // The attributes are reset first because DeleteFileW refuses a read-only file, which one of
    // the tests leaves behind.
    const Text path = folder + L"\\" + name;
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(path.c_str());
  }
  ::RemoveDirectoryW(folder.c_str());
}

// Process 1234 gets hostwick-store-1234-1, then hostwick-store-1234-2. A name still there from an
// earlier process with the same id is passed over by counting on. Any other error is recorded as a
// test failure and the path is returned all the same, so the loop cannot run forever.
Text MakeUniqueFolder(const Text& parent) {
  static unsigned counter = 0;
  for (;;) {
    Text folder = parent + L"hostwick-store-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                  std::to_wstring(++counter);
    if (::CreateDirectoryW(folder.c_str(), nullptr)) return folder;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) {
      ADD_FAILURE() << "cannot create a folder: " << ::GetLastError();
      return folder;
    }
  }
}

// GetTempPathW ends its path with a backslash, which is why MakeUniqueFolder appends the folder's
// name directly.
Text TempRoot() {
  wchar_t temp[MAX_PATH];
  const DWORD length = ::GetTempPathW(MAX_PATH, temp);
  return Text(temp, length);
}

// A fresh folder holding (or not yet holding) a file named "hosts".
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeUniqueFolder(TempRoot());
    path_ = folder_ + L"\\hosts";
  }
  void TearDown() override { RemoveFolder(folder_); }

  // The folder holds the hosts file and nothing else: no temporary file was left behind.
  void ExpectOnlyTheHostsFile() {
    const std::vector<Text> files = testing::NamesIn(folder_);
    // An assertion in a helper leaves only the helper. It is needed here so that files[0] is not
    // read from an empty list.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], L"hosts");
  }

  Text folder_;
  Text path_;
};

// The folder comes from the system, wherever Windows lives: Wine's prefix has it as
// C:\windows\system32, in its own letter case, and the hosts file there.
TEST(HostsFolderTest, IsTheSystemFoldersDriversEtcAndHoldsTheHostsFile) {
  wchar_t system[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(HostsFolder(), Text(system, length) + L"\\drivers\\etc");
  const DWORD attributes = ::GetFileAttributesW((HostsFolder() + L"\\hosts").c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << ::GetLastError();
  EXPECT_FALSE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(StoreTest, ReadingAMissingFileCreatesItEmpty) {
  // ReadAll opens with OPEN_ALWAYS, so the read itself creates the file.
  EXPECT_EQ(MakeWin32HostsFileStore(path_)->ReadAll(), "");
  EXPECT_NE(::GetFileAttributesW(path_.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ReadRaw(path_), "");
}

TEST_F(StoreTest, ReadingOnlyAnExistingFileCreatesNothing) {
  EXPECT_EQ(MakeWin32HostsFileStore(path_)->ReadExisting(), std::nullopt);
  // A missing folder gives a different system error from a missing file, and ReadExisting must
  // treat both as no file.
  EXPECT_EQ(MakeWin32HostsFileStore(folder_ + L"\\no-such-folder\\hosts")->ReadExisting(),
            std::nullopt);
  EXPECT_TRUE(testing::NamesIn(folder_).empty());
  WriteRaw(path_, "\r\n# kept\r\n");
  EXPECT_EQ(MakeWin32HostsFileStore(path_)->ReadExisting(), "\r\n# kept\r\n");
}

TEST_F(StoreTest, RemoveDeletesTheFileAndAMissingOneIsNoFailure) {
  WriteRaw(path_, "old\r\n");
  auto store = MakeWin32HostsFileStore(path_);
  store->Remove();
  EXPECT_TRUE(testing::NamesIn(folder_).empty());
  store->Remove();
  EXPECT_EQ(store->ReadExisting(), std::nullopt);
}

TEST_F(StoreTest, ReplacingAMissingFileCreatesIt) {
  // No read came before, so the store has no noted state to compare and does not take the missing
  // file for a change.
  MakeWin32HostsFileStore(path_)->ReplaceAll("127.0.0.1 localhost\r\n");
  EXPECT_EQ(ReadRaw(path_), "127.0.0.1 localhost\r\n");
  ExpectOnlyTheHostsFile();
}

TEST_F(StoreTest, ChangeByAnotherProgramAfterTheReadIsNotOverwritten) {
  WriteRaw(path_, "127.0.0.1 localhost\r\n");
  auto store = MakeWin32HostsFileStore(path_);
  store->ReadAll();
  WriteRaw(path_, "127.0.0.1 localhost\r\n10.0.0.1 added.by.another.program\r\n");
  try {
    store->ReplaceAll("merged from the old content\r\n");
    FAIL() << "the other program's change was overwritten";
  } catch (const HostsFileChanged& changed) {
    EXPECT_EQ(changed.number(), kHostsFileChanged);
    EXPECT_THAT(changed.note(), ::testing::HasSubstr("Another program"));
  }
  EXPECT_EQ(ReadRaw(path_), "127.0.0.1 localhost\r\n10.0.0.1 added.by.another.program\r\n");
  ExpectOnlyTheHostsFile();
  // Read again, the file can be replaced.
  store->ReadAll();
  store->ReplaceAll("merged again\r\n");
  EXPECT_EQ(ReadRaw(path_), "merged again\r\n");
}

TEST_F(StoreTest, LeftoversOfKilledReplacesAreRemovedAndNothingElse) {
  // The rows marked false each miss one part of a leftover's name: the .tmp ending, the hostwick
  // part, or the hosts file's own name in front.
  const struct {
    const wchar_t* name;
    bool leftover;
  } files[] = {
      {L"hosts.hostwick-0123456789abcdef.tmp", true},
      {L"hosts.hostwick-1234-567890-0.tmp", true},  // as earlier versions named them
      {L"hosts.hostwick-notes.txt", false},
      {L"hosts.bak", false},
      {L"other.hostwick-0123456789abcdef.tmp", false},
  };
  WriteRaw(path_, "127.0.0.1 localhost\r\n");
  for (const auto& file : files) WriteRaw(folder_ + L"\\" + file.name, "left\r\n");
  MakeWin32HostsFileStore(path_)->ReplaceAll("new\r\n");
  for (const auto& file : files) {
    const bool there = ::GetFileAttributesW((folder_ + L"\\" + file.name).c_str()) !=
                       INVALID_FILE_ATTRIBUTES;
    EXPECT_EQ(there, !file.leftover) << std::string(file.name, file.name + wcslen(file.name));
  }
  EXPECT_EQ(ReadRaw(path_), "new\r\n");
}

// Collects the names of the files created in a folder while it lives. The first watch is
// asked for before the constructor returns, so nothing created after it goes unseen.
class CreatedFiles {
 public:
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder, and FILE_FLAG_OVERLAPPED
  // lets a request stay pending while the constructor returns. Sharing everything keeps the watch
  // from getting in the way of the files' creation and removal. The thread starts only if the
  // first request was accepted, so Stop has nothing to join otherwise.
  explicit CreatedFiles(const Text& folder)
      : folder_(folder),
        handle_(::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED,
                              nullptr)),
        changed_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    watching_ = Ask();
    if (watching_) watcher_ = std::thread([this] { Watch(); });
  }
  // Destroying a thread that was never joined would end the program, so a test that returns early
  // still needs Stop. After an earlier Stop this does nothing.
  ~CreatedFiles() { Stop(); }

  // Whether the folder is being watched.
  bool watching() const { return watching_; }

  // Stops watching and returns the names seen, each created before the call. A file of its own
  // ends the watch: the watcher reads every batch of changes until that file's creation, which
  // the system reports after every creation before it.
  std::vector<Text> Stop() {
    if (watcher_.joinable()) {
      stop_asked_ = true;
      const Text wake = folder_ + L"\\" + kWake;
      WriteRaw(wake, "");
      watcher_.join();
      ::DeleteFileW(wake.c_str());
    }
    return names_;
  }

  // Whether the system dropped a batch of changes (its buffer overflowed), so that names may
  // be missing.
  bool overflowed() const { return overflowed_; }

 private:
  // Asks for the next batch of changes, without waiting for it.
  bool Ask() {
    // The system writes into `overlapped_` and `buffer_` until the request completes, so both are
    // members and are used again only after GetOverlappedResult has returned.
    overlapped_ = {};
    overlapped_.hEvent = changed_.Get();
    return ::ReadDirectoryChangesW(handle_.Get(), buffer_, sizeof(buffer_), FALSE,
                                   FILE_NOTIFY_CHANGE_FILE_NAME, nullptr, &overlapped_,
                                   nullptr) != FALSE;
  }

  // Reads batch after batch until the stop's own file is created, or until the watch fails.
  void Watch() {
    for (;;) {
      DWORD size = 0;
      if (!::GetOverlappedResult(handle_.Get(), &overlapped_, &size, TRUE)) return;
      // An empty batch is one the system dropped: the stop's file may have been in it.
      if (size == 0) {
        overflowed_ = true;
        if (stop_asked_) return;
      }
      for (size_t at = 0; size > 0;) {
        const auto* change = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer_ + at);
        if (change->Action == FILE_ACTION_ADDED) {
          const Text name(change->FileName, change->FileNameLength / sizeof(wchar_t));
          if (name == kWake) return;
          names_.push_back(name);
        }
        if (change->NextEntryOffset == 0) break;
        at += change->NextEntryOffset;
      }
      if (!Ask()) return;
    }
  }

  static constexpr wchar_t kWake[] = L"wake";

  Text folder_;
  ScopedHandle handle_;
  ScopedHandle changed_;
  OVERLAPPED overlapped_ = {};
  alignas(DWORD) char buffer_[65536];
  bool watching_ = false;
  std::vector<Text> names_;
  std::atomic<bool> stop_asked_{false};
  std::atomic<bool> overflowed_{false};
  std::thread watcher_;
};

TEST_F(StoreTest, TemporaryNamesAreRandomAndDifferEveryTime) {
  WriteRaw(path_, "127.0.0.1 localhost\r\n");
  CreatedFiles created(folder_);
  ASSERT_TRUE(created.watching()) << ::GetLastError();
  constexpr int kReplaces = 8;
  for (int i = 0; i < kReplaces; ++i) MakeWin32HostsFileStore(path_)->ReplaceAll("new\r\n");
  std::vector<Text> names = created.Stop();
  ASSERT_FALSE(created.overflowed()) << "the system dropped changes; names may be missing";
  std::erase_if(names, [](const Text& name) { return name == L"hosts"; });
  ASSERT_EQ(names.size(), static_cast<size_t>(kReplaces));
  const Text pid = std::to_wstring(::GetCurrentProcessId());
  for (const Text& name : names) {
    // "hosts.hostwick-", 16 hex digits, ".tmp": nothing of the process id or the time.
    ASSERT_EQ(name.size(), 15u + 16u + 4u) << std::string(name.begin(), name.end());
    EXPECT_EQ(name.substr(0, 15), L"hosts.hostwick-");
    EXPECT_EQ(name.substr(31), L".tmp");
    EXPECT_EQ(name.substr(15, 16).find_first_not_of(L"0123456789abcdef"), Text::npos);
    EXPECT_EQ(name.find(pid + L"-"), Text::npos);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "a name came twice";
}

TEST_F(StoreTest, SymbolicLinkAsHostsFileIsRefusedAndNothingIsWritten) {
  const Text target = folder_ + L"\\real-hosts";
  WriteRaw(target, "127.0.0.1 localhost\r\n");
  if (!::CreateSymbolicLinkW(path_.c_str(), target.c_str(), 0)) {
    GTEST_SKIP() << "this system cannot make a symbolic link here (error " << ::GetLastError()
                 << ")";
  }
  const DWORD attributes = ::GetFileAttributesW(path_.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    // Wine 8 reports success and makes nothing, and shows Unix symbolic links as plain files.
    GTEST_SKIP() << "this system made no symbolic link with a reparse-point attribute";
  }
  auto store = MakeWin32HostsFileStore(path_);
  for (int step = 0; step < 2; ++step) {
    try {
      if (step == 0) store->ReadAll();
      else store->ReplaceAll("new\r\n");
      ADD_FAILURE() << (step == 0 ? "read" : "replaced") << " through the link";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), kReparsePointEncountered) << failure.what();
      EXPECT_THAT(failure.note(), ::testing::HasSubstr("symbolic link")) << failure.what();
    }
  }
  EXPECT_TRUE(::GetFileAttributesW(path_.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(ReadRaw(target), "127.0.0.1 localhost\r\n");
  EXPECT_EQ(testing::NamesIn(folder_).size(), 2u);
  ::DeleteFileW(path_.c_str());
}

// `name` becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct RoundTripCase {
  const char* name;
  Bytes bytes;
};

class StoreRoundTripTest : public StoreTest,
                           public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(StoreRoundTripTest, BytesComeBackExactly) {
  const Bytes& bytes = GetParam().bytes;
  WriteRaw(path_, bytes);
  auto store = MakeWin32HostsFileStore(path_);
  EXPECT_EQ(store->ReadAll(), bytes);

  WriteRaw(path_, "old content that is longer than some of the new ones\r\n");
  // A store of its own: for `store` the write above is another program's change.
  MakeWin32HostsFileStore(path_)->ReplaceAll(bytes);
  EXPECT_EQ(ReadRaw(path_), bytes);
  // The first store noted the state of the file before two later writes. A read discards that
  // state, so it returns the new bytes without complaint.
  EXPECT_EQ(store->ReadAll(), bytes);
  ExpectOnlyTheHostsFile();
}

// The pattern repeats every 251 bytes, which does not divide the store's pieces of 1 << 20 bytes:
// the second piece starts 149 bytes into the pattern, so a piece repeated or put in the wrong
// place shows. With seeds 'a' and 'b' the contents differ at every index, so a mixture of the two
// equals neither.
Bytes LargeContent(size_t size, char seed) {
  Bytes bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + static_cast<char>(i % 251));
  return bytes;
}

// The Utf8 literal is split because the hex escape would otherwise take in the digit 1 that
// follows. The case with a NUL gives its length of 8, since a plain literal would end at the third
// byte. The last case is 3145728 bytes, which the store reads in three pieces of 1 << 20. "Empty"
// covers a file of no bytes, for which the read loop does not run at all.
INSTANTIATE_TEST_SUITE_P(
    Table, StoreRoundTripTest,
    ::testing::Values(
        RoundTripCase{"Gbk", "# \xB8\xFC\xD0\xC2 GitHub\r\n140.82.112.4 github.com\r\n"},
        RoundTripCase{"Utf8", "# \xE6\x9B\xB4\xE6\x96\xB0\n\xEF\xBB\xBF" "1.2.3.4 a\r\n"},
        RoundTripCase{"InvalidBytesAndNul", Bytes("\xFF\xFE\x00\x80\r\r\n\xC3", 8)},
        RoundTripCase{"Empty", ""},
        RoundTripCase{"SeveralMegabytes", LargeContent(3 << 20, 'a')}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(StoreTest, ReadOnlyFileIsRefusedAndKeepsItsAttribute) {
  WriteRaw(path_, "protected\r\n");
  ASSERT_TRUE(::SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_THAT([&] { MakeWin32HostsFileStore(path_)->ReplaceAll("new\r\n"); },
              testing::ThrowsFailure(ERROR_ACCESS_DENIED, ::testing::HasSubstr("read-only")));
  EXPECT_EQ(ReadRaw(path_), "protected\r\n");
  EXPECT_TRUE(::GetFileAttributesW(path_.c_str()) & FILE_ATTRIBUTE_READONLY);
  ExpectOnlyTheHostsFile();
}

TEST_F(StoreTest, FileHeldWithoutSharingIsRefusedAndUntouched) {
  WriteRaw(path_, "held\r\n");
  {
    ScopedHandle holder(::CreateFileW(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      0, nullptr));
    ASSERT_TRUE(holder.IsValid());
    auto store = MakeWin32HostsFileStore(path_);
    for (int operation = 0; operation < 2; ++operation) {
      try {
        if (operation == 0) {
          store->ReplaceAll("new\r\n");
        } else {
          store->ReadAll();
        }
        ADD_FAILURE() << "operation " << operation << " ignored the other program's lock";
      } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), ERROR_SHARING_VIOLATION) << operation;
      }
    }
  }
  EXPECT_EQ(ReadRaw(path_), "held\r\n");
  ExpectOnlyTheHostsFile();
}

TEST_F(StoreTest, ReplaceKeepsTheAttributes) {
  WriteRaw(path_, "old\r\n");
  const DWORD attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_TRUE(::SetFileAttributesW(path_.c_str(), attributes));
  // Checked before the replace, so that a file system which drops these attributes is not mistaken
  // for a store that does.
  ASSERT_EQ(::GetFileAttributesW(path_.c_str()) & attributes, attributes)
      << "this file system cannot keep these attributes";
  MakeWin32HostsFileStore(path_)->ReplaceAll("new\r\n");
  EXPECT_EQ(ReadRaw(path_), "new\r\n");
  // The read-only bit is in the mask but not in the expected value, so the replace must not have
  // added it.
  EXPECT_EQ(::GetFileAttributesW(path_.c_str()) & (attributes | FILE_ATTRIBUTE_READONLY),
            attributes);
}

// Gives the list as text, so that two files can be compared by value. The text is empty on
// failure.
Text DaclAsSddl(const Text& path) {
  // Points into `descriptor`, so only the descriptor is freed.
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error = ::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                                              DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                              nullptr, &descriptor);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));
  if (error != ERROR_SUCCESS) return {};
  wchar_t* sddl = nullptr;
  Text text;
  if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &sddl, nullptr)) {
    text = sddl;
    ::LocalFree(sddl);
  }
  ::LocalFree(descriptor);
  return text;
}

TEST_F(StoreTest, ReplaceKeepsTheAccessControlList) {
  WriteRaw(path_, "old\r\n");
  // Read for everyone, full control for administrators and SYSTEM, inheritance cut off: an
  // ACL that no new file in the folder would get by itself.
  const wchar_t* const wanted = L"D:P(A;;FR;;;WD)(A;;FA;;;BA)(A;;FA;;;SY)";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(wanted, SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
  // The list lies inside `descriptor`, which may be freed only after this call. The PROTECTED flag
  // goes with the P in the text: without it the file would take inherited entries again.
  const DWORD error = ::SetNamedSecurityInfoW(
      const_cast<wchar_t*>(path_.c_str()), SE_FILE_OBJECT,
      DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl,
      nullptr);
  ::LocalFree(descriptor);
  ASSERT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));
  const Text before = DaclAsSddl(path_);
  // Shows what a new file in this folder gets without help. If the hosts file had the same list,
  // the comparison after the replace would pass even if the store kept nothing.
  const Text sibling = folder_ + L"\\sibling";
  WriteRaw(sibling, "");
  const Text fresh = DaclAsSddl(sibling);
  ::DeleteFileW(sibling.c_str());
  if (before == fresh) {
    // Wine 8 answers with an ACL made from the Unix mode and drops the one set here.
    GTEST_SKIP() << "this file system does not keep a file's own ACL, so keeping it on a "
                    "replace cannot be shown here";
  }

  MakeWin32HostsFileStore(path_)->ReplaceAll("new\r\n");
  EXPECT_EQ(ReadRaw(path_), "new\r\n");
  EXPECT_EQ(DaclAsSddl(path_), before);
  ExpectOnlyTheHostsFile();
}

// The child side of the atomicity test: replaces the file with one of two contents, in turn,
// until it is killed, and counts each finished replace on the parent's semaphore.
TEST(StoreAtomicityChild, DISABLED_ReplacesForever) {
  wchar_t path[MAX_PATH];
  // Started without its variables, this test fails here instead of replacing some other file
  // forever.
  ASSERT_GT(::GetEnvironmentVariableW(kChildPathVariable, path, MAX_PATH), 0u);
  wchar_t semaphore_name[MAX_PATH];
  ASSERT_GT(::GetEnvironmentVariableW(kChildSemaphoreVariable, semaphore_name, MAX_PATH), 0u);
  ScopedHandle finished(::OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, semaphore_name));
  ASSERT_TRUE(finished.IsValid()) << ::GetLastError();
  auto store = MakeWin32HostsFileStore(path);
  // The same two contents as in the parent, which accepts nothing else when it reads the file
  // after the kill.
  const Bytes contents[2] = {LargeContent(16 << 20, 'a'), LargeContent(16 << 20, 'b')};
  // Starts at 1, so the first replace puts the 'b' content over the 'a' content that the parent
  // wrote.
  for (unsigned i = 1;; ++i) {
    store->ReplaceAll(contents[i % 2]);
    ::ReleaseSemaphore(finished.Get(), 1, nullptr);
  }
}

// Waits for the child's next finished replace; false if none came within the time allowed.
bool WaitForReplace(HANDLE finished) {
  // Two minutes, so that a slow machine does not fail the test but a child that died does not hang
  // it.
  return ::WaitForSingleObject(finished, 120000) == WAIT_OBJECT_0;
}

// Each of twelve rounds starts a child, kills it at a random moment and reads the file back.
// Either whole content passes; a mixture, a shortened file or an empty one does not. Temporary
// files are not checked, since a killed child may leave one, which the next replace clears away.
TEST_F(StoreTest, KilledMidReplaceLeavesTheOldOrTheNewBytes) {
  const Bytes old_content = LargeContent(16 << 20, 'a');
  const Bytes new_content = LargeContent(16 << 20, 'b');
  WriteRaw(path_, old_content);
  wchar_t self[MAX_PATH];
  ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  Text command = L"\"" + Text(self) +
                 L"\" --gtest_filter=StoreAtomicityChild.* --gtest_also_run_disabled_tests";
  const Text semaphore_name =
      L"hostwick-store-test-" + std::to_wstring(::GetCurrentProcessId());
  // Starts at zero, so the first wait can end only after the child has finished a replace. The
  // process id in the name keeps test programs that run side by side apart.
  ScopedHandle finished(::CreateSemaphoreW(nullptr, 0, 0x7fffffff, semaphore_name.c_str()));
  ASSERT_TRUE(finished.IsValid()) << ::GetLastError();
  // Set in this process because the child inherits its environment.
  ASSERT_TRUE(::SetEnvironmentVariableW(kChildPathVariable, path_.c_str()));
  ASSERT_TRUE(::SetEnvironmentVariableW(kChildSemaphoreVariable, semaphore_name.c_str()));

  // The kill falls at a random instant of a replace in progress. How long one takes depends on
  // the machine and its load, so it is measured in each round rather than assumed.
  std::mt19937 random(static_cast<unsigned>(::GetTickCount64()));
  for (int round = 0; round < 12; ++round) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so each round gives it a fresh,
    // null-terminated copy.
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(L'\0');
    ASSERT_TRUE(::CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 &startup, &process));
    ScopedHandle thread(process.hThread);
    ScopedHandle child(process.hProcess);
    ASSERT_TRUE(WaitForReplace(finished.Get())) << "round " << round << ": no replace finished";
    const auto first = std::chrono::steady_clock::now();
    // The time between two finished replaces is one period. With a period of 200 ms the kill comes
    // 0 to 200 ms after the second, most likely during the third.
    ASSERT_TRUE(WaitForReplace(finished.Get())) << "round " << round << ": no second replace";
    const auto period = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - first);
    std::uniform_int_distribution<long long> delay_us(0, period.count());
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ASSERT_TRUE(::TerminateProcess(child.Get(), 9));
    // TerminateProcess returns before the process is gone. Waiting for its end makes sure that it
    // no longer changes the file or the semaphore.
    ASSERT_EQ(::WaitForSingleObject(child.Get(), 30000), WAIT_OBJECT_0);
    // Takes off the counts that the killed child left over. The next round would otherwise take
    // them for replaces of its own child and measure a period far too short.
    while (::WaitForSingleObject(finished.Get(), 0) == WAIT_OBJECT_0) {
    }

    const Bytes now = ReadRaw(path_);
    ASSERT_TRUE(now == old_content || now == new_content)
        << "round " << round << ": " << now.size() << " bytes, neither old nor new";
  }
  ::SetEnvironmentVariableW(kChildPathVariable, nullptr);
  ::SetEnvironmentVariableW(kChildSemaphoreVariable, nullptr);
}

TEST(StoreFullDiskTest, FullDiskIsAFailureAndLeavesTheFileAsItWas) {
  const char* folder_value = std::getenv(kFullDiskVariable);
  if (!folder_value || !*folder_value) {
    GTEST_SKIP() << kFullDiskVariable << " is unset; the full-disk case runs from its script";
  }
  const Text folder(folder_value, folder_value + std::strlen(folder_value));
  const Text path = folder + L"\\hosts";
  WriteRaw(path, "127.0.0.1 localhost\r\n");
  EXPECT_THAT([&] { MakeWin32HostsFileStore(path)->ReplaceAll(LargeContent(4 << 20, 'x')); },
              testing::ThrowsFailure(ERROR_DISK_FULL));
  EXPECT_EQ(ReadRaw(path), "127.0.0.1 localhost\r\n");
  const std::vector<Text> files = testing::NamesIn(folder);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0], L"hosts");
  ::DeleteFileW(path.c_str());
}

// One replace, whose system calls win32_hosts_file_store_flush_test.sh traces: the new file must
// reach the disk before it is moved over the hosts file.
TEST(StoreTracedTest, OneReplace) {
  const char* folder_value = std::getenv(kTracedVariable);
  if (!folder_value || !*folder_value) {
    GTEST_SKIP() << kTracedVariable << " is unset; the traced case runs from its script";
  }
  const Text folder(folder_value, folder_value + std::strlen(folder_value));
  const Text path = folder + L"\\hosts";
  WriteRaw(path, "127.0.0.1 localhost\r\n");
  // The store has read nothing before, so the trace holds a single replace and no read through the
  // store.
  MakeWin32HostsFileStore(path)->ReplaceAll("127.0.0.1 localhost\r\n140.82.112.3 github.com\r\n");
  EXPECT_EQ(ReadRaw(path), "127.0.0.1 localhost\r\n140.82.112.3 github.com\r\n");
}

}  // namespace
}  // namespace hostwick
