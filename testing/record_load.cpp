// A stand-in DLL, built as wininet.dll, that records being loaded and exports nothing, so that
// tests can show where a program looks for its DLLs and what it does when one lacks a function.
//
// On DLL_PROCESS_ATTACH it appends one line, "loaded <its own path>\r\n", to the file named by
// the environment variable HOSTWICK_RECORD_LOAD_LOG, or, when that is unset or empty, to
// "<its own path>.log" beside it.

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t module[MAX_PATH];
  const DWORD module_length = ::GetModuleFileNameW(instance, module, MAX_PATH);
  wchar_t log_path[MAX_PATH + 8];
  DWORD log_length =
      ::GetEnvironmentVariableW(L"HOSTWICK_RECORD_LOAD_LOG", log_path, MAX_PATH);
  if (log_length == 0 || log_length >= MAX_PATH) {
    ::lstrcpynW(log_path, module, MAX_PATH);
    ::lstrcatW(log_path, L".log");
  }
  char line[3 * MAX_PATH + 16] = "loaded ";
  int length = 7;
  length += ::WideCharToMultiByte(CP_UTF8, 0, module, static_cast<int>(module_length),
                                  line + length, 3 * MAX_PATH, nullptr, nullptr);
  line[length++] = '\r';
  line[length++] = '\n';
  HANDLE log = ::CreateFileW(log_path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    ::WriteFile(log, line, static_cast<DWORD>(length), &written, nullptr);
    ::CloseHandle(log);
  }
  return TRUE;
}
