// Makes the window tests' process per-monitor DPI aware before any test makes a window, as the
// shipped program's manifest makes Hostwick.exe; a DPI-unaware process would see 96 DPI always.

#include <windows.h>

#include <gtest/gtest.h>

namespace {

class PerMonitorDpiAwareness : public ::testing::Environment {
 public:
  void SetUp() override {
    // The tests make their windows on this thread, so the thread's awareness is the one that
    // counts; Wine refuses to change the process's once it has started.
    ASSERT_TRUE(SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) ||
                SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE))
        << GetLastError();
  }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new PerMonitorDpiAwareness);

}  // namespace
