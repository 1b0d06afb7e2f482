#pragma once

// How many threads this process runs now: what the prober's tests and its benchmark hold
// against the bound on threads.

#include <windows.h>

#include <tlhelp32.h>

namespace hostwick::testing {

// The threads of this process now, from a Toolhelp32 snapshot; -1 when none can be taken.
inline int ThreadsOfThisProcess() {
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  int count = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = ::Thread32First(snapshot, &entry); more;
       more = ::Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == ::GetCurrentProcessId()) ++count;
  }
  ::CloseHandle(snapshot);
  return count;
}

}  // namespace hostwick::testing
