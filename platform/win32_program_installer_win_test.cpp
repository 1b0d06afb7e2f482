#include <windows.h>

#include <sddl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/process_user_win.h"
#include "platform/scoped_handle_win.h"
#include "platform/win32_platform.h"
#include "platform/win32_program_installer_win.h"
#include "testing/failure_matchers.h"
#include "testing/files_win.h"

namespace hostwick {
namespace {

using testing::ReadRaw;
using testing::WriteRaw;

// Folders prepared on the host by win32_program_installer_win_test.sh, as Windows paths:
//   linked/Hostwick          a symbolic link to elsewhere/, which holds Hostwick.exe
//   open/Hostwick            a folder that everyone may write to
//   linked-file/Hostwick/Hostwick.exe   a symbolic link to elsewhere/Hostwick.exe
constexpr char kFixturesVariable[] = "HOSTWICK_INSTALLER_FIXTURES";

// True for a file and a folder alike; a lookup that fails for another reason, such as denied
// access, also counts as absent.
bool Exists(const Text& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

Text RunningProgram() {
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return Text(path, length);
}

// An empty result means the variable is not set, which the callers take as the sign to skip.
// Widening one char at a time keeps only ASCII paths intact.
Text Fixtures() {
  const char* fixtures = std::getenv(kFixturesVariable);
  if (!fixtures) return {};
  Text path;
  for (const char* c = fixtures; *c; ++c) path.push_back(static_cast<wchar_t>(*c));
  return path;
}

// Wine gives every file and folder to the user's own account, with full control, whatever
// access list it was made with; the shipped check refuses that account, so these tests name it.
std::vector<Text> WineAllowance() { return {ProcessUserSid()}; }

// The installer of the running program at `folder`, with Wine's allowance.
std::unique_ptr<ProgramInstaller> Installer(const Text& folder) {
  // The image is opened here, not at Install. Several installers can hold the running program at
  // once, because each asks only to read and shares reading.
  return MakeWin32ProgramInstaller(folder, RunningProgram(), WineAllowance());
}

// Stands in for %ProgramFiles%: a new, empty folder under the temporary folder.
class InstallerTest : public ::testing::Test {
 protected:
  // The process id keeps parallel runs apart and the counter keeps tests within one run apart.
  // GetTempPathW ends its result with a backslash, so the name is appended directly.
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_NE(::GetTempPathW(MAX_PATH, temp), 0u);
    static unsigned counter = 0;
    root_ = Text(temp) + L"hostwick-installer-" + std::to_wstring(::GetCurrentProcessId()) +
            L"-" + std::to_wstring(++counter);
    ASSERT_TRUE(::CreateDirectoryW(root_.c_str(), nullptr)) << ::GetLastError();
    folder_ = root_ + L"\\Hostwick";
    copy_ = folder_ + L"\\Hostwick.exe";
  }

  // RemoveDirectoryW takes only empty folders, hence files, then folder, then root. Results are
  // ignored because a test may already have removed some of these. Whatever a test puts directly
  // into the root it must delete itself, or the root stays behind.
  void TearDown() override {
    for (const Text& name : testing::NamesIn(folder_)) ::DeleteFileW((folder_ + L"\\" + name).c_str());
    ::RemoveDirectoryW(folder_.c_str());
    ::RemoveDirectoryW(root_.c_str());
  }

  Text root_;
  // Not created by SetUp, so that Install has to make it and its disappearance after a failure can
  // be observed.
  Text folder_;
  Text copy_;
};

TEST_F(InstallerTest, InstallMakesTheFolderAndACopyOfTheRunningProgram) {
  auto installer = Installer(folder_);
  EXPECT_EQ(installer->InstalledPath(), copy_);
  EXPECT_FALSE(installer->IsInstalled());

  installer->Install();
  EXPECT_TRUE(installer->IsInstalled());
  // The copy has the same bytes but is another file: the answer comes from volume and file index,
  // not from content.
  EXPECT_FALSE(installer->IsRunningInstalledCopy());
  const Bytes running = ReadRaw(RunningProgram());
  // A floor on the size, so that two failed or empty reads cannot pass as equal below.
  ASSERT_GT(running.size(), 10000u);
  EXPECT_TRUE(ReadRaw(copy_) == running);
  EXPECT_EQ(testing::NamesIn(folder_), std::vector<Text>{L"Hostwick.exe"});
}

TEST_F(InstallerTest, InstallReplacesAnOlderCopyAndLeavesNothingElse) {
  auto installer = Installer(folder_);
  installer->Install();
  WriteRaw(copy_, "an older version");
  // The same installer copies a second time through the same held handle. This works because
  // CopyBytes first moves back to the start; otherwise the handle would still stand at the end and
  // the new copy would be empty. The folder now exists, so this run also checks the old copy
  // before replacing it.
  installer->Install();
  EXPECT_TRUE(ReadRaw(copy_) == ReadRaw(RunningProgram()));
  EXPECT_EQ(testing::NamesIn(folder_), std::vector<Text>{L"Hostwick.exe"});
}

TEST_F(InstallerTest, RemoveDeletesTheCopyAndTheEmptyFolder) {
  auto installer = Installer(folder_);
  installer->Install();
  // Begins with the copy's name and a dot, the pattern Remove clears. If it stayed, the folder
  // would not be empty and would survive.
  WriteRaw(folder_ + L"\\Hostwick.exe.1-2.tmp", "left by a killed install");
  installer->Remove();
  EXPECT_FALSE(installer->IsInstalled());
  EXPECT_FALSE(Exists(folder_));
  // With the folder gone, opening it reports file not found, which Remove treats as nothing left
  // to do.
  EXPECT_NO_THROW(installer->Remove());
}

TEST_F(InstallerTest, RemoveLeavesAFolderThatHoldsSomethingElse) {
  auto installer = Installer(folder_);
  installer->Install();
  // Not named after the copy, so the cleanup passes it by, and the final RemoveDirectoryW then
  // fails on a folder that is not empty, which Remove ignores.
  WriteRaw(folder_ + L"\\notes.txt", "the administrator's");
  installer->Remove();
  EXPECT_FALSE(installer->IsInstalled());
  EXPECT_EQ(testing::NamesIn(folder_), std::vector<Text>{L"notes.txt"});
}

TEST_F(InstallerTest, TheShippedCheckRefusesAFolderTheUserMayChange) {
  // Without the tests' allowance: the folder Wine makes grants the user's own account full
  // control, which under UAC is also the unelevated user.
  auto installer = MakeWin32ProgramInstaller(folder_);
  EXPECT_THAT([&] { installer->Install(); },
              testing::ThrowsFailure(ERROR_ACCESS_DENIED, ::testing::HasSubstr("not an administrator")));
  EXPECT_FALSE(Exists(folder_));
}

TEST_F(InstallerTest, TheRunningProgramCannotBeRenamedWhileAnInstallerHoldsIt) {
  // Never called again, but it must stay alive: its open handle is what blocks the rename. Windows
  // otherwise lets a running program be renamed.
  auto installer = Installer(folder_);
  const Text running = RunningProgram();
  const Text moved = root_ + L"\\moved.exe";
  const BOOL renamed = ::MoveFileW(running.c_str(), moved.c_str());
  // Read before the move back, which could overwrite it.
  const DWORD error = ::GetLastError();
  // Undone before the checks, since later tests open the running program by its path.
  if (renamed) ::MoveFileW(moved.c_str(), running.c_str());
  EXPECT_FALSE(renamed) << "the running program could be renamed while held";
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

// The file an installer is told the process was started from, made from the running program,
// and what Install must then do.
struct ImageCase {
  const char* what;
  enum class Kind { kItself, kByteEqualCopy, kPlanted, kEmpty, kMissing } kind;
  long number;              // 0: installed, byte-equal to the running program
  const char* note;         // what the refusal's note says
};

// GoogleTest finds this through the type's namespace and prints the description on failure instead
// of the struct's raw bytes.
void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.what; }

// InstallerTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class InstallerImageTest : public InstallerTest,
                           public ::testing::WithParamInterface<ImageCase> {};

TEST_P(InstallerImageTest, CopiesOnlyTheFileTheImageWasMappedFrom) {
  const ImageCase& c = GetParam();
  const Bytes running = ReadRaw(RunningProgram());
  Text image = root_ + L"\\image.exe";
  switch (c.kind) {
    case ImageCase::Kind::kItself: image = RunningProgram(); break;
    case ImageCase::Kind::kByteEqualCopy: WriteRaw(image, running); break;
    case ImageCase::Kind::kPlanted: WriteRaw(image, "MZ planted under the program's name...."); break;
    case ImageCase::Kind::kEmpty: WriteRaw(image, ""); break;
    case ImageCase::Kind::kMissing: break;
  }
  {
    auto installer = MakeWin32ProgramInstaller(folder_, image, WineAllowance());
    if (c.number == 0) {
      installer->Install();
      EXPECT_TRUE(ReadRaw(copy_) == running);
    } else {
      EXPECT_THAT([&] { installer->Install(); },
                  testing::ThrowsFailure(c.number, ::testing::HasSubstr(c.note)));
      EXPECT_FALSE(Exists(folder_)) << "something was installed";
    }
  }
  if (c.kind != ImageCase::Kind::kItself) ::DeleteFileW(image.c_str());
}

// How the notes say the file was replaced, or could not be locked; the report words the first
// from its number.
constexpr char kSwapped[] = "no longer the running program";
constexpr char kUnlocked[] = "could not be opened and locked";

INSTANTIATE_TEST_SUITE_P(
    Images, InstallerImageTest,
    ::testing::Values(
        ImageCase{"the running program itself", ImageCase::Kind::kItself, 0, ""},
        ImageCase{"a byte-equal copy of it", ImageCase::Kind::kByteEqualCopy, kProgramFileReplaced,
                  kSwapped},
        ImageCase{"a file planted under its name", ImageCase::Kind::kPlanted, kProgramFileReplaced,
                  kSwapped},
        ImageCase{"an empty file", ImageCase::Kind::kEmpty, kProgramFileReplaced, kSwapped},
        ImageCase{"no file at all", ImageCase::Kind::kMissing, ERROR_FILE_NOT_FOUND, kUnlocked}),
    [](const ::testing::TestParamInfo<ImageCase>& param) { return std::to_string(param.index); });

// An owner and access list, and whether the copy's check lets them stand.
struct AccessCase {
  const char* what;
  const wchar_t* sddl;
  bool accepted;
};

void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.what; }

class AccessCheckTest : public ::testing::TestWithParam<AccessCase> {};

// An ordinary user of a domain, and the one a case names as trusted.
#define HOSTWICK_USER L"S-1-5-21-1004336348-1177238915-682003330-1001"
// Macros rather than constants, so that they join with the neighbouring SDDL literals at compile
// time.
#define HOSTWICK_TRUSTED L"S-1-5-21-1004336348-1177238915-682003330-1500"

TEST_P(AccessCheckTest, AcceptsOnlyAdministrativeWriters) {
  const AccessCase& c = GetParam();
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl, SDDL_REVISION_1,
                                                                     &descriptor, nullptr))
      << ::GetLastError();
  ScopedLocalMemory owner_of_descriptor(descriptor);
  PSID owner = nullptr;
  PACL dacl = nullptr;
  BOOL defaulted = FALSE;
  BOOL present = FALSE;
  ASSERT_TRUE(::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted));
  ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
  const std::vector<Text> trusted = {HOSTWICK_TRUSTED};
  auto check = [&] { CheckOnlyAdministratorsMayChange(owner, dacl, trusted); };
  if (c.accepted) {
    EXPECT_NO_THROW(check());
  } else {
    EXPECT_THAT(check, testing::ThrowsFailure(ERROR_ACCESS_DENIED));
  }
}

// Rights decide, not the mere presence of an entry: 0x1200a9 shares no bit with kChangingRights,
// so users may hold it, while 0x2 is FILE_WRITE_DATA and is refused. In "(A;;WD;;;WD)" the first
// WD is the right to change the access list and the second is Everyone.
INSTANTIATE_TEST_SUITE_P(
    Writers, AccessCheckTest,
    ::testing::Values(
        AccessCase{"what the installer makes",
                   L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)", true},
        AccessCase{"owned by SYSTEM", L"O:SYD:(A;;FA;;;SY)", true},
        AccessCase{"owned by TrustedInstaller",
                   L"O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
                   L"D:(A;;FA;;;S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464)"
                   L"(A;;0x1200a9;;;BU)",
                   true},
        AccessCase{"a writer an administrator named", L"O:BAD:(A;;FA;;;" HOSTWICK_TRUSTED L")",
                   true},
        AccessCase{"denials and inherit-only entries",
                   L"O:BAD:(D;;FA;;;WD)(A;OICIIO;FA;;;CO)(A;;FA;;;BA)", true},
        AccessCase{"owned by the user", L"O:" HOSTWICK_USER L"D:(A;;FA;;;BA)", false},
        AccessCase{"the user's own account may write",
                   L"O:BAD:(A;;FA;;;BA)(A;;FA;;;" HOSTWICK_USER L")", false},
        AccessCase{"users may write", L"O:BAD:(A;;FA;;;BA)(A;;0x2;;;BU)", false},
        AccessCase{"authenticated users may delete", L"O:BAD:(A;;SD;;;AU)", false},
        AccessCase{"everyone may change the access list", L"O:BAD:(A;;WD;;;WD)", false},
        AccessCase{"interactive users may take ownership", L"O:BAD:(A;;WO;;;IU)", false},
        AccessCase{"users may do anything", L"O:BAD:(A;;GA;;;BU)", false},
        AccessCase{"no access list at all", L"O:BA", false}),
    [](const ::testing::TestParamInfo<AccessCase>& param) {
      return std::to_string(param.index);
    });

TEST(DefaultInstallerTest, PutsTheCopyInProgramFiles) {
  wchar_t expected[MAX_PATH];
  const DWORD length = ::GetEnvironmentVariableW(L"ProgramFiles", expected, MAX_PATH);
  ASSERT_GT(length, 0u);
  // InstalledPath only works out the name, so the real Program Files folder is not touched.
  EXPECT_EQ(MakeWin32ProgramInstaller()->InstalledPath(),
            Text(expected, length) + L"\\Hostwick\\Hostwick.exe");
}

TEST_F(InstallerTest, AFolderThatCannotBeCreatedIsAFailure) {
  // CreateDirectoryW makes only the last part of a path, so the missing parent surfaces as
  // ERROR_PATH_NOT_FOUND.
  auto installer = Installer(root_ + L"\\missing\\Hostwick");
  EXPECT_THAT([&] { installer->Install(); }, testing::ThrowsFailure(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(Exists(root_ + L"\\missing"));
}

// Each fixture must be refused by Install, which leaves it exactly as it was.
struct RefusalCase {
  const char* what;
  const wchar_t* folder;     // below the fixtures
  const wchar_t* watched;    // a file below the fixtures that must keep its bytes
  long number;
  const wchar_t* link;       // below the fixtures: the link the refusal rests on, if any
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.what; }

bool SeenAsReparsePoint(const Text& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would pass
  // for a link.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

class InstallerRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(InstallerRefusalTest, IsRefusedAndNothingIsWritten) {
  const Text fixtures = Fixtures();
  if (fixtures.empty()) GTEST_SKIP() << "run by win32_program_installer_win_test.sh";
  const RefusalCase& c = GetParam();
  const Text folder = fixtures + L"\\" + c.folder;
  const Text watched = fixtures + L"\\" + c.watched;
  const Bytes before = ReadRaw(watched);
  const std::vector<Text> names_before = testing::NamesIn(folder);
  auto installer = Installer(folder);
  if (c.link && !SeenAsReparsePoint(fixtures + L"\\" + c.link)) {
    // Wine 8 shows a host's symbolic link to a file as a plain file, so nothing can refuse it.
    // Replacing the copy then replaces the link itself, never the file it points to.
    installer->Install();
    EXPECT_TRUE(ReadRaw(watched) == before) << "the file behind the fixture was written";
    GTEST_SKIP() << "this system does not report the link as a reparse point";
  }
  EXPECT_THAT([&] { installer->Install(); },
              testing::ThrowsFailure(c.number));
  EXPECT_TRUE(ReadRaw(watched) == before) << "the file behind the fixture was written";
  EXPECT_EQ(testing::NamesIn(folder), names_before);
}

// The first case is stopped at the folder, the second only at the check of the existing copy, and
// the third by the folder's access list.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, InstallerRefusalTest,
    ::testing::Values(
        RefusalCase{"the folder is a link", L"linked\\Hostwick", L"elsewhere\\Hostwick.exe",
                    ERROR_CANT_ACCESS_FILE, L"linked\\Hostwick"},
        RefusalCase{"the copy is a link", L"linked-file\\Hostwick", L"elsewhere\\Hostwick.exe",
                    ERROR_CANT_ACCESS_FILE, L"linked-file\\Hostwick\\Hostwick.exe"},
        RefusalCase{"everyone may write to the folder", L"open\\Hostwick",
                    L"open\\Hostwick\\Hostwick.exe", ERROR_ACCESS_DENIED, nullptr}),
    [](const ::testing::TestParamInfo<RefusalCase>& param) {
      return std::to_string(param.index);
    });

TEST(InstallerRemoveTest, DoesNotDeleteThroughALinkedFolder) {
  const Text fixtures = Fixtures();
  if (fixtures.empty()) GTEST_SKIP() << "run by win32_program_installer_win_test.sh";
  const Text target = fixtures + L"\\elsewhere\\Hostwick.exe";
  const Bytes before = ReadRaw(target);
  auto installer = Installer(fixtures + L"\\linked\\Hostwick");
  // The folder is opened as the link itself and refused before DeleteFileW, which would otherwise
  // follow the link and delete the file in elsewhere.
  EXPECT_THAT([&] { installer->Remove(); }, testing::ThrowsFailure(ERROR_CANT_ACCESS_FILE));
  EXPECT_TRUE(ReadRaw(target) == before) << "the file behind the link was deleted";
}

}  // namespace
}  // namespace hostwick
