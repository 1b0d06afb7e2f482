// dll_search_win_test.exe MODE: restricts its DLL search as MODE says, then calls into wininet,
// which it delay-loads as Hostwick.exe does. dll_search_win_test.sh runs it beside a planted
// wininet.dll; the modes are
//   system-call   RestrictDllSearchToSystemFolder, as the program does
//   full-path     the path of systems without SetDefaultDllDirectories: the delay-load hook
//                 loads wininet.dll by its full path in the system folder
//   unrestricted  nothing, to show that the planted DLL is found when nothing stops it
// Exit code: 0 wininet worked, 1 it failed (the failure is printed), 2 usage.

#include <windows.h>

#include <wininet.h>

#include <cstdio>
#include <string>

#include "app/dll_search_win.h"
#include "platform/failure.h"

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc == 2 ? argv[1] : L"";
  try {
    if (mode == L"system-call") {
      hostwick::RestrictDllSearchToSystemFolder();
    } else if (mode == L"full-path") {
      hostwick::RestrictDllSearchAsIfWithoutDefaultDirectories();
    } else if (mode != L"unrestricted") {
      std::fputs("usage: dll_search_win_test system-call|full-path|unrestricted\n", stderr);
      return 2;
    }
    HINTERNET internet =
        ::InternetOpenW(L"Hostwick test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    if (!internet) {
      std::fprintf(stderr, "InternetOpenW failed: %lu\n", ::GetLastError());
      return 1;
    }
    ::InternetCloseHandle(internet);
    return 0;
  } catch (const hostwick::Failure& failure) {
    std::fprintf(stderr, "%ld: %s\n", failure.number(), failure.what());
    return 1;
  }
}
