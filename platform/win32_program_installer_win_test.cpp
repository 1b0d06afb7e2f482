#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/scoped_handle_win.h"
#include "platform/win32_platform.h"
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

bool Exists(const Text& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

Text RunningProgram() {
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return Text(path, length);
}

Text Fixtures() {
  const char* fixtures = std::getenv(kFixturesVariable);
  if (!fixtures) return {};
  Text path;
  for (const char* c = fixtures; *c; ++c) path.push_back(static_cast<wchar_t>(*c));
  return path;
}

// Stands in for %ProgramFiles%: a new, empty folder under the temporary folder.
class InstallerTest : public ::testing::Test {
 protected:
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

  void TearDown() override {
    for (const Text& name : testing::NamesIn(folder_)) ::DeleteFileW((folder_ + L"\\" + name).c_str());
    ::RemoveDirectoryW(folder_.c_str());
    ::RemoveDirectoryW(root_.c_str());
  }

  Text root_;
  Text folder_;
  Text copy_;
};

TEST_F(InstallerTest, InstallMakesTheFolderAndACopyOfTheRunningProgram) {
  auto installer = MakeWin32ProgramInstaller(folder_);
  EXPECT_EQ(installer->InstalledPath(), copy_);
  EXPECT_FALSE(installer->IsInstalled());

  installer->Install();
  EXPECT_TRUE(installer->IsInstalled());
  EXPECT_FALSE(installer->IsRunningInstalledCopy());
  const Bytes running = ReadRaw(RunningProgram());
  ASSERT_GT(running.size(), 10000u);
  EXPECT_TRUE(ReadRaw(copy_) == running);
  EXPECT_EQ(testing::NamesIn(folder_), std::vector<Text>{L"Hostwick.exe"});
}

TEST_F(InstallerTest, InstallReplacesAnOlderCopyAndLeavesNothingElse) {
  auto installer = MakeWin32ProgramInstaller(folder_);
  installer->Install();
  WriteRaw(copy_, "an older version");
  installer->Install();
  EXPECT_TRUE(ReadRaw(copy_) == ReadRaw(RunningProgram()));
  EXPECT_EQ(testing::NamesIn(folder_), std::vector<Text>{L"Hostwick.exe"});
}

TEST_F(InstallerTest, RemoveDeletesTheCopyAndTheEmptyFolder) {
  auto installer = MakeWin32ProgramInstaller(folder_);
  installer->Install();
  WriteRaw(folder_ + L"\\Hostwick.exe.1-2.tmp", "left by a killed install");
  installer->Remove();
  EXPECT_FALSE(installer->IsInstalled());
  EXPECT_FALSE(Exists(folder_));
  EXPECT_NO_THROW(installer->Remove());
}

TEST_F(InstallerTest, RemoveLeavesAFolderThatHoldsSomethingElse) {
  auto installer = MakeWin32ProgramInstaller(folder_);
  installer->Install();
  WriteRaw(folder_ + L"\\notes.txt", "the administrator's");
  installer->Remove();
  EXPECT_FALSE(installer->IsInstalled());
  EXPECT_EQ(testing::NamesIn(folder_), std::vector<Text>{L"notes.txt"});
}

TEST(DefaultInstallerTest, PutsTheCopyInProgramFiles) {
  wchar_t expected[MAX_PATH];
  const DWORD length = ::GetEnvironmentVariableW(L"ProgramFiles", expected, MAX_PATH);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(MakeWin32ProgramInstaller()->InstalledPath(),
            Text(expected, length) + L"\\Hostwick\\Hostwick.exe");
}

TEST_F(InstallerTest, AFolderThatCannotBeCreatedIsAFailure) {
  auto installer = MakeWin32ProgramInstaller(root_ + L"\\missing\\Hostwick");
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
  auto installer = MakeWin32ProgramInstaller(folder);
  if (c.link && !SeenAsReparsePoint(fixtures + L"\\" + c.link)) {
    // Wine 8 shows a host's symbolic link to a file as a plain file, so nothing can refuse it.
    // Replacing the copy then replaces the link itself, never the file it points to.
    installer->Install();
    EXPECT_TRUE(ReadRaw(watched) == before) << "the file behind the fixture was written";
    GTEST_SKIP() << "this system does not report the link as a reparse point";
  }
  EXPECT_THAT([&] { installer->Install(); },
              testing::ThrowsFailure(c.number, ::testing::HasSubstr(folder)));
  EXPECT_TRUE(ReadRaw(watched) == before) << "the file behind the fixture was written";
  EXPECT_EQ(testing::NamesIn(folder), names_before);
}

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
  auto installer = MakeWin32ProgramInstaller(fixtures + L"\\linked\\Hostwick");
  EXPECT_THAT([&] { installer->Remove(); }, testing::ThrowsFailure(ERROR_CANT_ACCESS_FILE));
  EXPECT_TRUE(ReadRaw(target) == before) << "the file behind the link was deleted";
}

}  // namespace
}  // namespace hostwick
