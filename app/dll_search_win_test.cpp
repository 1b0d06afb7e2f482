// dll_search_win_test.exe MODE: restricts its DLL search as MODE says, then calls into winhttp,
// which it delay-loads as Hostwick.exe does. dll_search_win_test.sh runs it beside a planted
// winhttp.dll; the modes are
//   system-call   RestrictDllSearchToSystemFolder, as the program does
//   full-path     the path of systems without SetDefaultDllDirectories: the delay-load hook
//                 loads winhttp.dll by its full path in the system folder
//   unrestricted  nothing, to show that the planted DLL is found when nothing stops it
// Exit code: 0 winhttp worked, 1 it failed (the failure is printed), 2 usage.

#include <windows.h>

#include <winhttp.h>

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
    HINTERNET session =
        ::WinHttpOpen(L"Hostwick test", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
    if (!session) {
      std::fprintf(stderr, "WinHttpOpen failed: %lu\n", ::GetLastError());
      return 1;
    }
    ::WinHttpCloseHandle(session);
    return 0;
  } catch (const hostwick::Failure& failure) {
    std::fprintf(stderr, "%ld: %s\n", failure.number(), failure.what());
    return 1;
  }
}
