#include "app/single_instance_win.h"

#include <windows.h>

#include <sddl.h>

#include "app/main_window_win.h"
#include "platform/failure.h"
#include "platform/failure_numbers.h"
#include "platform/text.h"
#include "platform/win32_error_win.h"
#include "platform/win32_platform.h"

namespace hostwick {
namespace {

// How often a start looks again at the lock and for the window while it waits.
constexpr DWORD kPollMs = 50;

// The lock, or an empty handle when another Hostwick holds it.
ScopedHandle TryClaimLock(const Text& path, SECURITY_ATTRIBUTES& attributes) {
  // The link itself, should there be one, is opened and deleted, not what it points to.
  ScopedHandle lock(::CreateFileW(
      path.c_str(), GENERIC_READ | DELETE, 0, &attributes, OPEN_ALWAYS,
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE |
          FILE_FLAG_OPEN_REPARSE_POINT,
      nullptr));
  if (lock.IsValid()) return lock;
  const DWORD error = ::GetLastError();
  if (error == ERROR_SHARING_VIOLATION) return ScopedHandle();
  throw ErrorFailure(error, "Hostwick could not tell whether it is already running: the lock file could not be opened.");
}

// The shown window of a running Hostwick, or null.
HWND ShownMainWindow() {
  HWND window = ::FindWindowW(kMainWindowClassName, nullptr);
  return window && ::IsWindowVisible(window) ? window : nullptr;
}

}  // namespace

SingleInstance ClaimSingleInstance() {
  // Beside the hosts file, in the same folder as the program finds it.
  const Text path = HostsFolder() + L"\\" + kSingleInstanceLockName;
  // Only administrators and the system may open a lock that is left over; one that is held
  // cannot be opened at all, as it is not shared.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;BA)(A;;FA;;;SY)",
                                                              SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
    throw LastErrorFailure("Hostwick could not tell whether it is already running");
  }
  const ScopedLocalMemory owned_descriptor(descriptor);
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
  const ULONGLONG deadline = ::GetTickCount64() + kSingleInstanceWaitMs;
  for (;;) {
    SingleInstance claim;
    claim.lock = TryClaimLock(path, attributes);
    if (claim.lock.IsValid()) return claim;
    claim.running_window = ShownMainWindow();
    if (claim.running_window) return claim;
    if (::GetTickCount64() >= deadline) break;
    // Nothing to wait on: the lock's holder may be another session's, and a closing window
    // sends no news. The wait is bounded, and short at each look.
    ::Sleep(kPollMs);
  }
  throw Failure(kAnotherHostwickRuns,
                "Another Hostwick holds the lock and shows no window: a command of the command "
                "line runs, or one that is ending has not let go yet.");
}

void BringWindowForward(HWND window) {
  if (::IsIconic(window)) ::ShowWindow(window, SW_RESTORE);
  // The user has just started this program, so it may hand the foreground on.
  ::SetForegroundWindow(window);
}

}  // namespace hostwick
