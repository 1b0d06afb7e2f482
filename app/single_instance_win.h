#pragma once

#include <windows.h>

#include "platform/scoped_handle_win.h"

namespace hostwick {

// The lock that the running Hostwick holds while its window is open or a command runs: a file
// of this name in the hosts file's folder, <system folder>\drivers\etc, which only
// administrators and the system can create files in. A named object (the mutex an earlier
// version used, Local\Hostwick.Form1) can be made first by any program of the user, which
// would then stop every update; a private namespace bounded by the Administrators group would
// prevent that on Windows, but Wine 8 does not implement one.
inline constexpr wchar_t kSingleInstanceLockName[] = L"hosts.hostwick.lock";

// How long a start waits for a Hostwick that holds the lock without a window shown: one that is
// ending (under Wine a process lives on for seconds after its window has closed), starting, or
// running a command of the command line.
inline constexpr DWORD kSingleInstanceWaitMs = 8000;

// The lock, or the window of the Hostwick that holds it.
struct SingleInstance {
  ScopedHandle lock;              // held: this program may run
  HWND running_window = nullptr;  // else the other Hostwick's window, shown
};

// Claims the lock for this program. While another Hostwick holds it without a window shown, it
// waits for that one to let it go or to show its window, kSingleInstanceWaitMs at most. The file
// is opened without sharing and deleted when the handle closes, also when the process is
// killed. Throws Failure(kAnotherHostwickRuns) when the lock stays held without a window to
// the end of the wait, and a Failure of the system's when it can be neither taken nor seen to
// be held.
SingleInstance ClaimSingleInstance();

// Brings `window`, the running Hostwick's, to the front, restored if it was minimised.
void BringWindowForward(HWND window);

}  // namespace hostwick
