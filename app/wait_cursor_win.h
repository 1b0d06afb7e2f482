#pragma once

#include <windows.h>

namespace hostwick {

// Shows the wait cursor for as long as it lives: for a short action on the window's thread,
// while the window does not answer.
class ScopedWaitCursor {
 public:
  ScopedWaitCursor() : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
  ~ScopedWaitCursor() { SetCursor(previous_); }
  ScopedWaitCursor(const ScopedWaitCursor&) = delete;
  ScopedWaitCursor& operator=(const ScopedWaitCursor&) = delete;

 private:
  HCURSOR previous_;
};

}  // namespace hostwick
