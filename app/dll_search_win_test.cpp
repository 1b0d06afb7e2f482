// dll_search_win_test.exe MODE: restricts its DLL search as MODE says, then calls into winhttp,
// which it delay-loads as Hostwick.exe does. dll_search_win_test.sh runs it beside a planted
// winhttp.dll; the modes are
//   system-call   RestrictDllSearchToSystemFolder, as the program does
//   full-path     RestrictDllSearchToSystemFolder on a system without SetDefaultDllDirectories:
//                 this program's import of GetProcAddress is pointed at one that does not find
//                 it, so the delay-load hook loads winhttp.dll by its full path in the system
//                 folder
//   unrestricted  nothing, to show that the planted DLL is found when nothing stops it
// Exit code: 0 winhttp worked, 1 it failed (the failure is printed), 2 usage.

#include <windows.h>

#include <winhttp.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/dll_search_win.h"
#include "platform/failure.h"

namespace {

using GetProcAddressFunction = FARPROC(WINAPI*)(HMODULE, LPCSTR);
GetProcAddressFunction g_get_proc_address = nullptr;
bool g_asked_for_default_directories = false;

// Stands in for GetProcAddress: SetDefaultDllDirectories is not there, as on Windows 7 without
// KB2533623; every other function is found as ever, the delay-loaded ones included.
FARPROC WINAPI GetProcAddressOfAnOlderSystem(HMODULE module, LPCSTR name) {
  const bool by_name = (reinterpret_cast<ULONG_PTR>(name) >> 16) != 0;
  if (by_name && std::strcmp(name, "SetDefaultDllDirectories") == 0) {
    g_asked_for_default_directories = true;
    ::SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return g_get_proc_address(module, name);
}

// Points this program's import of kernel32's GetProcAddress at the stand-in; false when the
// import is not found.
bool ImportAnOlderSystemsGetProcAddress() {
  auto* base = reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* dll = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       dll->Name != 0; ++dll) {
    if (_stricmp(reinterpret_cast<const char*>(base + dll->Name), "kernel32.dll") != 0) continue;
    const DWORD names_at = dll->OriginalFirstThunk ? dll->OriginalFirstThunk : dll->FirstThunk;
    auto* name = reinterpret_cast<IMAGE_THUNK_DATA*>(base + names_at);
    auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
    for (; name->u1.AddressOfData != 0; ++name, ++slot) {
      if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) continue;
      const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), "GetProcAddress") != 0) continue;
      DWORD protection = 0;
      if (!::VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE,
                            &protection)) {
        return false;
      }
      g_get_proc_address = reinterpret_cast<GetProcAddressFunction>(slot->u1.Function);
      slot->u1.Function = reinterpret_cast<ULONG_PTR>(&GetProcAddressOfAnOlderSystem);
      ::VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, protection, &protection);
      return true;
    }
  }
  return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc == 2 ? argv[1] : L"";
  try {
    if (mode == L"system-call") {
      hostwick::RestrictDllSearchToSystemFolder();
    } else if (mode == L"full-path") {
      if (!ImportAnOlderSystemsGetProcAddress()) {
        std::fputs("this program imports no GetProcAddress from kernel32.dll\n", stderr);
        return 1;
      }
      hostwick::RestrictDllSearchToSystemFolder();
      if (!g_asked_for_default_directories) {
        std::fputs("SetDefaultDllDirectories was never looked up\n", stderr);
        return 1;
      }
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
