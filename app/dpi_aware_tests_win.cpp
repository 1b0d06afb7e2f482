// Prepares the window tests' process before any test makes a window: per-monitor DPI aware, as
// the shipped program's manifest makes Hostwick.exe (a DPI-unaware process would see 96 DPI
// always), and only once the session's desktop takes windows.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Whether a top-level window can be made now; the one made is destroyed at once.
bool MakesAWindow() {
  const HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
  if (!probe) return false;
  DestroyWindow(probe);
  return true;
}

class WindowTestProcess : public ::testing::Environment {
 public:
  void SetUp() override {
    // The tests make their windows on this thread, so the thread's awareness is the one that
    // counts; Wine refuses to change the process's once it has started.
    ASSERT_TRUE(SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) ||
                SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE))
        << GetLastError();
    // The first program of a fresh prefix starts its desktop (explorer.exe /desktop) as it makes
    // its first window; on a loaded machine that start outlasts Wine's wait for it, and the
    // first windows fail while the later ones succeed. So the tests begin once a window can be
    // made, within 30 s.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!MakesAWindow()) {
      ASSERT_LT(std::chrono::steady_clock::now(), give_up)
          << "no window could be made within 30 s: " << GetLastError();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WindowTestProcess);

}  // namespace
