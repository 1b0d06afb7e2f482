// record_launch.exe: a stand-in program that records how it was started, so that tests can prove
// which binary ran, with what command line and what show mode.
//
// Usage: start it in place of any program (for example copied or bind-mounted over
// C:\windows\system32\ipconfig.exe or rundll32.exe in a test Wine prefix). Each start appends one
// record, UTF-8, to the file named by the environment variable HOSTWICK_RECORD_LAUNCH_LOG, or,
// when that is unset or empty, to "<its own path>.log" beside it (a program started with an
// environment of its starter's making, as Hostwick starts its children, has no such variable):
//
//   exe=<GetModuleFileNameW>
//   command_line=<GetCommandLineW>
//   show_window=<STARTUPINFO.wShowWindow, decimal>
//   flags=<STARTUPINFO.dwFlags, decimal>
//   parent_pid=<the process id of the process that started it, decimal>
//   parent_exe=<that process's executable name, e.g. explorer.exe; empty when it has ended>
//   cwd=<GetCurrentDirectoryW, the working folder it was started in>
//   environment=<its environment's NAME=value entries, separated by tabs>
//   time=<GetSystemTimePreciseAsFileTime, decimal: records of several logs sort by it>
//   end
//
// A record is written with one append, so a reader that sees "end" sees the whole record. The
// program exits with 0 once the record is written and with 1 when it cannot write it.

#include <windows.h>

#include <tlhelp32.h>

#include <string>

namespace {

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                        size, nullptr, nullptr);
  return bytes;
}

std::wstring LogPath(const std::wstring& exe) {
  wchar_t value[32768];
  const DWORD length =
      ::GetEnvironmentVariableW(L"HOSTWICK_RECORD_LAUNCH_LOG", value, ARRAYSIZE(value));
  if (length > 0 && length < ARRAYSIZE(value)) return std::wstring(value, length);
  return exe + L".log";
}

struct Parent {
  DWORD pid = 0;
  std::wstring exe;
};

Parent FindParent() {
  Parent parent;
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return parent;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  const DWORD self = ::GetCurrentProcessId();
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
       more = ::Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == self) parent.pid = entry.th32ParentProcessID;
  }
  entry.dwSize = sizeof(entry);
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more && parent.pid != 0;
       more = ::Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == parent.pid) parent.exe = entry.szExeFile;
  }
  ::CloseHandle(snapshot);
  return parent;
}

std::wstring Environment() {
  std::wstring entries;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (!block) return entries;
  for (const wchar_t* entry = block; *entry; entry += ::lstrlenW(entry) + 1) {
    if (!entries.empty()) entries += L'\t';
    entries += entry;
  }
  ::FreeEnvironmentStringsW(block);
  return entries;
}

unsigned long long Now() {
  FILETIME now{};
  ::GetSystemTimePreciseAsFileTime(&now);
  return static_cast<unsigned long long>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
}

}  // namespace

int wmain() {
  wchar_t module[32768];
  const DWORD module_length = ::GetModuleFileNameW(nullptr, module, ARRAYSIZE(module));
  const std::wstring exe(module, module_length);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  ::GetStartupInfoW(&startup);

  const Parent parent = FindParent();
  wchar_t cwd[32768];
  const DWORD cwd_length = ::GetCurrentDirectoryW(ARRAYSIZE(cwd), cwd);

  const std::string record = "exe=" + ToUtf8(exe) + "\r\ncommand_line=" +
                             ToUtf8(::GetCommandLineW()) +
                             "\r\nshow_window=" + std::to_string(startup.wShowWindow) +
                             "\r\nflags=" + std::to_string(startup.dwFlags) +
                             "\r\nparent_pid=" + std::to_string(parent.pid) +
                             "\r\nparent_exe=" + ToUtf8(parent.exe) +
                             "\r\ncwd=" + ToUtf8(std::wstring(cwd, cwd_length)) +
                             "\r\nenvironment=" + ToUtf8(Environment()) +
                             "\r\ntime=" + std::to_string(Now()) + "\r\nend\r\n";
  HANDLE log = ::CreateFileW(LogPath(exe).c_str(), FILE_APPEND_DATA,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  const BOOL ok = ::WriteFile(log, record.data(), static_cast<DWORD>(record.size()), &written,
                              nullptr);
  ::CloseHandle(log);
  return ok && written == record.size() ? 0 : 1;
}
