#include "app/single_instance_win.h"

#include <windows.h>

#include "app/main_window_win.h"
#include "platform/failure.h"
#include "platform/win32_error_win.h"

namespace hostwick {
namespace {

// How long a second start waits for the first one's window to be shown.
constexpr DWORD kWindowWaitMs = 5000;
constexpr DWORD kPollMs = 50;

}  // namespace

ScopedHandle ClaimSingleInstance() {
  ScopedHandle mutex(::CreateMutexW(nullptr, FALSE, kSingleInstanceMutexName));
  const DWORD error = ::GetLastError();
  // Made by a Hostwick of another user of this session, it cannot be opened at all.
  if (!mutex.IsValid() && error == ERROR_ACCESS_DENIED) return ScopedHandle();
  if (!mutex.IsValid()) {
    throw ErrorFailure(error, L"Hostwick could not tell whether it is already running");
  }
  if (error == ERROR_ALREADY_EXISTS) return ScopedHandle();
  return mutex;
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
                L"Hostwick is already running in this session, but its window could not be "
                L"found. Close the other Hostwick, or sign out and in again, and start it once "
                L"more.");
}

}  // namespace hostwick
