#pragma once

#include "platform/scoped_handle_win.h"

namespace hostwick {

// The mutex, one per session, that the running Hostwick holds while its window is open.
inline constexpr wchar_t kSingleInstanceMutexName[] = L"Local\\Hostwick.Form1";

// Claims the session's mutex for this program: an empty handle when another Hostwick already
// holds it. Throws Failure when the mutex cannot be made at all.
ScopedHandle ClaimSingleInstance();

// Brings the window of the Hostwick that holds the mutex to the front, restored if it was
// minimised, waiting a few seconds for one that is still starting. Throws Failure when no such
// window appears.
void BringRunningWindowForward();

}  // namespace hostwick
