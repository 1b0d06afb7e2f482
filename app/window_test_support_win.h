#pragma once

// What the window tests share: the DPI they expect to run at, a failure report that records
// instead of showing a box, and running the thread's messages.

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "app/failure_report_win.h"

namespace hostwick::testing {

// The DPI the test run was set up for: HOSTWICK_EXPECT_DPI, or 96.
inline UINT ExpectedDpi() {
  const char* value = std::getenv("HOSTWICK_EXPECT_DPI");
  return value ? static_cast<UINT>(std::atoi(value)) : USER_DEFAULT_SCREEN_DPI;
}

// Records the last failure it is shown, and whether the owner was still a window then, and
// answers with `retries` kRetry choices, then kCancel.
class RecordingFailureReport final : public FailureReport {
 public:
  ReportChoice Show(HWND owner_window, const Failure& failure, bool retry_offered) noexcept override {
    owner = owner_window;
    owner_was_window = IsWindow(owner_window) != FALSE;
    offered_retry = retry_offered;
    shown.emplace(failure);
    ++count;
    if (while_shown) while_shown();
    if (retries > 0 && retry_offered) {
      --retries;
      if (before_retry) before_retry();
      return ReportChoice::kRetry;
    }
    return ReportChoice::kCancel;
  }

  // Run while each report is up, on the window's thread: what the report's own message loop
  // hands the window meanwhile.
  std::function<void()> while_shown;
  // Run before each kRetry is answered, on the window's thread: what the user fixes meanwhile.
  std::function<void()> before_retry;

  HWND owner = nullptr;
  bool owner_was_window = false;
  bool offered_retry = false;
  std::optional<Failure> shown;
  int count = 0;
  int retries = 0;
};

// Removes every message waiting for this thread, WM_QUIT included, so that one test's window
// does not end the next test's message loop.
inline void DrainMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message != WM_QUIT) DispatchMessageW(&message);
  }
}

// Runs the thread's messages until `done` holds, for ten seconds at most; returns `done()`.
// A WM_QUIT it meets is put back for the test's own message loop.
inline bool PumpUntil(const std::function<bool()>& done) {
  const ULONGLONG deadline = GetTickCount64() + 10000;
  while (!done()) {
    if (GetTickCount64() > deadline) return false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));
        return done();
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

}  // namespace hostwick::testing
