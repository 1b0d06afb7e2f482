// The DLL search of the elevated program, and the hooks of the delay-load helper that keep the
// delay-loaded DLLs (see cmake/HostwickDelayLoad.cmake) to the system folder and turn a DLL or
// function that cannot be found into a Failure.

#include "app/dll_search_win.h"

#include <windows.h>

#include <delayimp.h>

#include <mutex>
#include <string>

#include "platform/failure.h"
#include "platform/win32_error_win.h"

namespace hostwick {
namespace {

// Set when the system has no SetDefaultDllDirectories: the delay-load hook then loads each DLL
// by its full path in the system folder.
bool g_load_by_full_path = false;

// The first delay-load that failed, kept for the function that stands in for the missing one.
struct DelayLoadFailure {
  bool set = false;
  bool library_missing = false;
  DWORD error = 0;
  std::string library;
  std::string function;
};

std::mutex g_failure_mutex;
DelayLoadFailure g_failure;

Text Widen(const std::string& ascii) { return Text(ascii.begin(), ascii.end()); }

void RecordFailure(const DelayLoadInfo& info, bool library_missing) noexcept {
  try {
    std::lock_guard<std::mutex> lock(g_failure_mutex);
    if (g_failure.set) return;
    g_failure.set = true;
    g_failure.library_missing = library_missing;
    g_failure.error = info.dwLastError ? info.dwLastError
                                       : (library_missing ? ERROR_MOD_NOT_FOUND
                                                          : ERROR_PROC_NOT_FOUND);
    g_failure.library = info.szDll ? info.szDll : "?";
    if (info.dlp.fImportByName) {
      g_failure.function = info.dlp.szProcName ? info.dlp.szProcName : "?";
    } else {
      g_failure.function = std::to_string(info.dlp.dwOrdinal);
      g_failure.function.insert(0, 1, '#');
    }
  } catch (...) {
    // Out of memory: the stand-in still reports a failure, with less detail.
  }
}

// Called in place of a function that could not be found, with that function's arguments, from
// the code that called it; it throws the Failure that reaches the failure report there.
[[noreturn]] void ThrowDelayLoadFailure() {
  DelayLoadFailure failure;
  {
    std::lock_guard<std::mutex> lock(g_failure_mutex);
    failure = g_failure;
  }
  if (!failure.set) {
    throw Failure(ERROR_PROC_NOT_FOUND, "A function of a system library could not be found.");
  }
  const Text library = Widen(failure.library);
  if (failure.library_missing) {
    throw ErrorFailure(failure.error, "The system library could not be loaded from the system folder.")
        .About(library);
  }
  throw ErrorFailure(failure.error, "A system library lacks a function Hostwick needs.")
      .About(library + L" " + Widen(failure.function));
}

// Stands in for a DLL that could not be loaded: the program's own image exports nothing, so
// looking up any function in it fails and reaches the failure hook below, which reports the DLL.
// Returning null instead would make the helper try the bare name or raise an SEH exception that
// no C++ handler sees.
FARPROC NoLibrary(const DelayLoadInfo& info) {
  RecordFailure(info, true);
  return reinterpret_cast<FARPROC>(::GetModuleHandleW(nullptr));
}

FARPROC WINAPI NotifyHook(unsigned reason, PDelayLoadInfo info) {
  if (reason != dliNotePreLoadLibrary || !g_load_by_full_path || !info || !info->szDll) {
    return nullptr;
  }
  wchar_t path[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(path, MAX_PATH);
  const std::string name = info->szDll;
  if (length == 0 || length + 1 + name.size() >= MAX_PATH ||
      name.find_first_of("\\/:") != std::string::npos) {
    info->dwLastError = length == 0 ? ::GetLastError() : ERROR_MOD_NOT_FOUND;
    return NoLibrary(*info);
  }
  Text full(path, length);
  full.append(L"\\").append(Widen(name));
  HMODULE module = ::LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) {
    info->dwLastError = ::GetLastError();
    return NoLibrary(*info);
  }
  return reinterpret_cast<FARPROC>(module);
}

FARPROC WINAPI FailureHook(unsigned reason, PDelayLoadInfo info) {
  if (!info) return nullptr;
  if (reason == dliFailLoadLib) return NoLibrary(*info);
  if (reason == dliFailGetProc) {
    RecordFailure(*info, false);  // keeps an earlier failure to load the DLL itself
    return reinterpret_cast<FARPROC>(&ThrowDelayLoadFailure);
  }
  return nullptr;
}

using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);

void RestrictDllSearch(SetDefaultDllDirectoriesFunction set_default) {
  if (!set_default) {
    g_load_by_full_path = true;
    // The empty string takes the working folder out of the search order of every load.
    if (!::SetDllDirectoryW(L"")) {
      throw LastErrorFailure("Hostwick could not keep the working folder out of the search for "
                             "its system libraries");
    }
    return;
  }
  if (!set_default(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    throw LastErrorFailure("Hostwick could not restrict the search for its system libraries to "
                           "the system folder");
  }
}

}  // namespace

void RestrictDllSearchToSystemFolder() {
  // kernel32 is loaded in every process, so looking it up loads nothing.
  HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  RestrictDllSearch(reinterpret_cast<SetDefaultDllDirectoriesFunction>(reinterpret_cast<void*>(
      kernel32 ? ::GetProcAddress(kernel32, "SetDefaultDllDirectories") : nullptr)));
}

}  // namespace hostwick

// The delay-load helper calls these; defining them replaces the runtime's empty defaults.
extern "C" {
PfnDliHook __pfnDliNotifyHook2 = hostwick::NotifyHook;
PfnDliHook __pfnDliFailureHook2 = hostwick::FailureHook;
}
