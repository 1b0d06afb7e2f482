#include "app/single_instance_win.h"

#include <windows.h>

#include <sddl.h>

#include "app/main_window_win.h"
#include "platform/failure.h"
#include "platform/text.h"
#include "platform/win32_error_win.h"
#include "platform/win32_platform.h"

namespace hostwick {
namespace {

// How long a second start waits for the first one's window to be shown.
constexpr DWORD kWindowWaitMs = 5000;
constexpr DWORD kPollMs = 50;

}  // namespace

ScopedHandle ClaimSingleInstance() {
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

void BringRunningWindowForward() {
  const ULONGLONG deadline = ::GetTickCount64() + kWindowWaitMs;
  for (;;) {
    HWND window = ::FindWindowW(kMainWindowClassName, nullptr);
    if (window && ::IsWindowVisible(window)) {
      if (::IsIconic(window)) ::ShowWindow(window, SW_RESTORE);
      // The user has just started this program, so it may hand the foreground on.
      ::SetForegroundWindow(window);
      return;
    }
    if (::GetTickCount64() >= deadline) break;
    ::Sleep(kPollMs);
  }
  throw Failure(ERROR_ALREADY_EXISTS,
                "Hostwick is already running in this session, but its window could not be "
                "found. Close the other Hostwick, or sign out and in again, and start it once "
                "more.");
}

}  // namespace hostwick
