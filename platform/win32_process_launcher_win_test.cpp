// Runs with record_launch.exe standing in for the system folder's ipconfig.exe and rundll32.exe,
// and with copies of it planted in the current and the program's own folder, as
// win32_process_launcher_win_test.sh arranges; each start appends a record to the log it names,
// or, started without that variable, to the log beside itself.

#include <windows.h>

#include <exdisp.h>
#include <shldisp.h>
#include <shlguid.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

#include "platform/failure.h"
#include "platform/scoped_com_win.h"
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
  std::string environment;  // NAME=value entries, separated by tabs
};

std::string LogPath() {
  const char* value = std::getenv("HOSTWICK_RECORD_LAUNCH_LOG");
  return value ? value : "";
}

std::string Narrow(const Text& text) { return std::string(text.begin(), text.end()); }

std::string SystemFolder() {
  wchar_t folder[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  return Narrow(Text(folder, length));
}

std::string SystemProgram(const char* name) { return SystemFolder() + "\\" + name; }

// Where a started program writes when it did not get this program's environment.
std::string LogBeside(const char* program) { return SystemProgram(program) + ".log"; }

std::string Field(const std::string& record, const std::string& name) {
  const std::string key = name + "=";
  size_t start = record.rfind("\r\n" + key);
  start = start == std::string::npos ? (record.rfind(key, 0) == 0 ? 0 : std::string::npos)
                                     : start + 2;
  if (start == std::string::npos) return {};
  start += key.size();
  return record.substr(start, record.find("\r\n", start) - start);
}

// Waits for the one record that the launched `program` writes, to either log.
bool WaitForRecord(const char* program, LaunchRecord& record) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string text;
    for (const std::string& path : {LogPath(), LogBeside(program)}) {
      std::ifstream file(path, std::ios::binary);
      text.append(std::istreambuf_iterator<char>(file), {});
    }
    if (text.find("\r\nend\r\n") != std::string::npos) {
      EXPECT_EQ(text.find("\r\nend\r\n"), text.rfind("\r\nend\r\n")) << "started twice:\n" << text;
      record.exe = Field(text, "exe");
      record.command_line = Field(text, "command_line");
      record.show_window = std::atoi(Field(text, "show_window").c_str());
      record.flags = std::strtoul(Field(text, "flags").c_str(), nullptr, 10);
      record.parent_pid = std::strtoul(Field(text, "parent_pid").c_str(), nullptr, 10);
      record.parent_exe = Field(text, "parent_exe");
      record.cwd = Field(text, "cwd");
      record.environment = Field(text, "environment");
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string WindowsFolder() {
  wchar_t folder[MAX_PATH];
  const UINT length = ::GetSystemWindowsDirectoryW(folder, MAX_PATH);
  return Narrow(Text(folder, length));
}

// The entries of a recorded environment, by name.
std::map<std::string, std::string> Variables(const std::string& environment) {
  std::map<std::string, std::string> variables;
  size_t start = 0;
  while (start < environment.size()) {
    size_t end = environment.find('\t', start);
    if (end == std::string::npos) end = environment.size();
    const std::string entry = environment.substr(start, end - start);
    // Entries such as "=C:=C:\\" (a drive's folder) begin with '='.
    const size_t equals = entry.find('=', 1);
    variables[entry.substr(0, equals)] =
        equals == std::string::npos ? std::string() : entry.substr(equals + 1);
    start = end + 1;
  }
  return variables;
}

// Wine adds these to every process's environment, its own variables and SystemDrive.
bool AddedByWine(const std::string& name) {
  return name.rfind("WINE", 0) == 0 || name == "SystemDrive";
}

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

// Waits (20 s at most) until the desktop's shell has registered its window, which the launcher
// starts a program through when elevated: the session's explorer.exe comes up beside the test,
// and on a busy machine only after the test has begun.
bool WaitForDesktopShell() {
  const ScopedComInitializer com;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  do {
    ScopedComPtr<IShellWindows> windows;
    if (SUCCEEDED(::CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER,
                                     IID_IShellWindows, windows.Receive())) &&
        windows.Get()) {
      VARIANT empty;
      ::VariantInit(&empty);
      long window = 0;
      ScopedComPtr<IDispatch> desktop;
      if (windows->FindWindowSW(&empty, &empty, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH,
                                desktop.ReceiveTyped()) == S_OK &&
          desktop.Get()) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < give_up);
  return false;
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
    RemoveLogs();
    // What a program of the user could have put into this program's environment.
    ::SetEnvironmentVariableW(L"PATHEXT", L".BAT");
    ::SetEnvironmentVariableW(L"HOSTWICK_USERS_OWN", L"C:\\evil");
  }
  void TearDown() override {
    RemoveLogs();
    ::SetEnvironmentVariableW(L"PATHEXT", nullptr);
    ::SetEnvironmentVariableW(L"HOSTWICK_USERS_OWN", nullptr);
  }
  void RemoveLogs() {
    std::remove(LogPath().c_str());
    std::remove(LogBeside(GetParam().program).c_str());
  }
};

TEST_P(LauncherTest, StartsTheSystemFoldersProgramWithTheExactLineAndShowMode) {
  const LaunchCase& c = GetParam();
  auto launcher = MakeWin32ProcessLauncher();
  if (c.as_desktop_user && RunsElevated()) {
    ASSERT_TRUE(WaitForDesktopShell()) << "the desktop's shell never came up";
  }
  if (c.as_desktop_user) {
    launcher->LaunchAsDesktopUser(c.command_line, c.show);
  } else {
    launcher->LaunchCommandLine(c.command_line, c.show);
  }
  LaunchRecord record;
  ASSERT_TRUE(WaitForRecord(c.program, record)) << "the program never ran";
  // Not a copy planted in the current or the program's own folder.
  EXPECT_EQ(Lower(record.exe), Lower(SystemProgram(c.program)));
  EXPECT_EQ(record.show_window, c.show_window);
  EXPECT_TRUE(record.flags & STARTF_USESHOWWINDOW) << record.flags;
  // Not this program's working folder (the planted copies' folder): the system folder.
  EXPECT_EQ(Folder(record.cwd), Lower(SystemFolder()));
  // The full path, quoted, then the arguments as they are; the desktop's shell writes the line
  // the same way.
  const std::string line = Narrow(c.command_line);
  std::string expected = "\"";
  expected.append(SystemProgram(c.program)).append("\"").append(line, line.find(' '));
  EXPECT_EQ(record.command_line, expected);
  if (c.as_desktop_user && RunsElevated()) {
    // Started by the desktop's shell, with the desktop user's environment.
    EXPECT_EQ(Lower(record.parent_exe), "explorer.exe");
  } else {
    EXPECT_EQ(record.parent_pid, ::GetCurrentProcessId());
    // The system's folders, and nothing of this program's environment.
    const auto variables = Variables(record.environment);
    EXPECT_EQ(variables.count("PATH"), 1u) << record.environment;
    if (variables.count("PATH")) {
      EXPECT_EQ(variables.at("PATH"), SystemFolder());
    }
    for (const char* name : {"SystemRoot", "windir"}) {
      EXPECT_EQ(variables.count(name), 1u) << name << " missing: " << record.environment;
      if (variables.count(name)) {
        EXPECT_EQ(variables.at(name), WindowsFolder()) << name;
      }
    }
    for (const auto& [name, value] : variables) {
      if (name == "PATH" || name == "SystemRoot" || name == "windir" || AddedByWine(name)) {
        continue;
      }
      ADD_FAILURE() << "the started program has " << name << "=" << value;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, LauncherTest,
    ::testing::Values(
        LaunchCase{"FlushDns", false, L"ipconfig.exe /flushdns", ShowMode::kMinimized,
                   "ipconfig.exe", SW_SHOWMINIMIZED},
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
    }
  }
}

}  // namespace
}  // namespace hostwick
