// Runs with record_launch.exe standing in for the system folder's cmd.exe and rundll32.exe, and
// with copies of it planted in the current and the program's own folder, as
// win32_process_launcher_win_test.sh arranges; each start appends a record to the log it names.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/failure.h"
#include "platform/win32_platform.h"

namespace hostwick {
namespace {

struct LaunchRecord {
  std::string exe;
  std::string command_line;
  int show_window = -1;
  unsigned long flags = 0;
  unsigned long parent_pid = 0;
  std::string parent_exe;
  std::string cwd;
};

std::string LogPath() {
  const char* value = std::getenv("HOSTWICK_RECORD_LAUNCH_LOG");
  return value ? value : "";
}

std::string Field(const std::string& record, const std::string& name) {
  const std::string key = name + "=";
  size_t start = record.rfind("\r\n" + key);
  start = start == std::string::npos ? (record.rfind(key, 0) == 0 ? 0 : std::string::npos)
                                     : start + 2;
  if (start == std::string::npos) return {};
  start += key.size();
  return record.substr(start, record.find("\r\n", start) - start);
}

// Waits for the one record that the launched program writes.
bool WaitForRecord(LaunchRecord& record) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream file(LogPath(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    if (text.find("\r\nend\r\n") != std::string::npos) {
      EXPECT_EQ(text.find("\r\nend\r\n"), text.rfind("\r\nend\r\n")) << "started twice:\n" << text;
      record.exe = Field(text, "exe");
      record.command_line = Field(text, "command_line");
      record.show_window = std::atoi(Field(text, "show_window").c_str());
      record.flags = std::strtoul(Field(text, "flags").c_str(), nullptr, 10);
      record.parent_pid = std::strtoul(Field(text, "parent_pid").c_str(), nullptr, 10);
      record.parent_exe = Field(text, "parent_exe");
      record.cwd = Field(text, "cwd");
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::string Narrow(const Text& text) { return std::string(text.begin(), text.end()); }

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string SystemFolder() {
  wchar_t folder[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  return Narrow(Text(folder, length));
}

std::string SystemProgram(const char* name) { return SystemFolder() + "\\" + name; }

// A folder as GetCurrentDirectory gives it, which may end in a backslash.
std::string Folder(std::string path) {
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  return Lower(path);
}

bool RunsElevated() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  const BOOL ok =
      ::GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size);
  ::CloseHandle(token);
  return ok && elevation.TokenIsElevated;
}

struct LaunchCase {
  const char* name;
  bool as_desktop_user;
  const wchar_t* command_line;
  ShowMode show;
  const char* program;
  int show_window;
};

class LauncherTest : public ::testing::TestWithParam<LaunchCase> {
 protected:
  void SetUp() override {
    if (LogPath().empty()) GTEST_SKIP() << "run by win32_process_launcher_win_test.sh";
    std::remove(LogPath().c_str());
  }
};

TEST_P(LauncherTest, StartsTheSystemFoldersProgramWithTheExactLineAndShowMode) {
  const LaunchCase& c = GetParam();
  auto launcher = MakeWin32ProcessLauncher();
  if (c.as_desktop_user) {
    launcher->LaunchAsDesktopUser(c.command_line, c.show);
  } else {
    launcher->LaunchCommandLine(c.command_line, c.show);
  }
  LaunchRecord record;
  ASSERT_TRUE(WaitForRecord(record)) << "the program never ran";
  // Not a copy planted in the current or the program's own folder.
  EXPECT_EQ(Lower(record.exe), Lower(SystemProgram(c.program)));
  EXPECT_EQ(record.show_window, c.show_window);
  EXPECT_TRUE(record.flags & STARTF_USESHOWWINDOW) << record.flags;
  // Not this program's working folder (the planted copies' folder): the system folder, where
  // cmd finds system32's own programs first.
  EXPECT_EQ(Folder(record.cwd), Lower(SystemFolder()));
  if (c.as_desktop_user && RunsElevated()) {
    // Started by the desktop's shell, which quotes the full path it was given and passes the
    // arguments on as they are.
    EXPECT_EQ(Lower(record.parent_exe), "explorer.exe");
    const std::string line = Narrow(c.command_line);
    std::string expected = "\"";
    expected.append(SystemProgram(c.program)).append("\"").append(line, line.find(' '));
    EXPECT_EQ(record.command_line, expected);
  } else {
    EXPECT_EQ(record.parent_pid, ::GetCurrentProcessId());
    EXPECT_EQ(record.command_line, Narrow(c.command_line));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, LauncherTest,
    ::testing::Values(
        LaunchCase{"FlushDns", false, L"cmd.exe /d /c ipconfig /flushdns", ShowMode::kMinimized,
                   "cmd.exe", SW_SHOWMINIMIZED},
        LaunchCase{"SearchPage", false,
                   L"Rundll32.exe url.dll, FileProtocolHandler https://github.com/search?q=&type=",
                   ShowMode::kNormal, "Rundll32.exe", SW_SHOWNORMAL},
        // Elevated, through the desktop's shell; otherwise the same direct start.
        LaunchCase{"SearchPageAsDesktopUser", true,
                   L"Rundll32.exe url.dll, FileProtocolHandler https://github.com/search?q=&type=",
                   ShowMode::kNormal, "Rundll32.exe", SW_SHOWNORMAL}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(LauncherFailureTest, CommandLinesThatCannotStartAreFailures) {
  const struct {
    const wchar_t* command_line;
    long number;
  } cases[] = {
      {L"hostwick-no-such-program.exe /c exit", ERROR_FILE_NOT_FOUND},
      {L"..\\cmd.exe /c exit", kInvalidArgument},
      {L"C:\\elsewhere\\cmd.exe /c exit", kInvalidArgument},
      {L"", kInvalidArgument},
  };
  auto launcher = MakeWin32ProcessLauncher();
  for (const auto& c : cases) {
    try {
      launcher->LaunchCommandLine(c.command_line, ShowMode::kNormal);
      ADD_FAILURE() << Narrow(c.command_line) << " started";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), c.number) << failure.what();
      EXPECT_GT(failure.description().size(), 30u) << failure.what();
    }
  }
}

}  // namespace
}  // namespace hostwick
