#pragma once

#include "platform/scoped_handle_win.h"

namespace hostwick {

// The lock that the running Hostwick holds while its window is open or a command runs: a file
// of this name in the hosts file's folder, <system folder>\drivers\etc, which only
// administrators and the system can create files in. A named object (the mutex an earlier
// version used, Local\Hostwick.Form1) can be made first by any program of the user, which
// would then stop every update; a private namespace bounded by the Administrators group would
// prevent that on Windows, but Wine 8 does not implement one.
inline constexpr wchar_t kSingleInstanceLockName[] = L"hosts.hostwick.lock";

// Claims the lock for this program: an empty handle when another Hostwick holds it. The file is
// opened without sharing and deleted when the handle closes, also when the process is killed.
// Throws Failure when the lock can be neither taken nor seen to be held.
ScopedHandle ClaimSingleInstance();

// Brings the window of the Hostwick that holds the lock to the front, restored if it was
// minimised, waiting a few seconds for one that is still starting. Throws Failure when no such
// window appears.
void BringRunningWindowForward();

}  // namespace hostwick
