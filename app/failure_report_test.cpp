/*
 * Checks the real message box that a report shows. Show blocks the test's thread until the box is
 * closed, so a watcher thread started beforehand finds the box, copies what it shows into a
 * SeenBox and presses OK. The test reads that copy only after joining the watcher, which is why it
 * needs no lock.
 */
#include "app/failure_report_win.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "app/window_test_support_win.h"
#include "app/window_text_win.h"

namespace hostwick {
namespace {

// What the message box showed, read from another thread while it is up.
struct SeenBox {
  bool found = false;
  HWND owner = nullptr;
  std::wstring title;
  std::wstring text;
  bool error_icon = false;
};

// Null until the box is visible, so the watcher polls it. #32770 is the window class of system
// dialogs, message boxes included; returning FALSE ends the enumeration at the first match.
HWND FindMessageBox(DWORD thread_id) {
  HWND found = nullptr;
  EnumThreadWindows(
      thread_id,
      [](HWND window, LPARAM param) -> BOOL {
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (std::wstring(name) != L"#32770" || !IsWindowVisible(window)) return TRUE;
        *reinterpret_cast<HWND*>(param) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Whether one of `box`'s icon controls shows `icon`.
bool HasIcon(HWND box, HICON icon) {
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if ((GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) continue;
    // Sent to a window of another thread, this is answered by the message loop that the box runs
    // there.
    if (reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0)) == icon) return true;
  }
  return false;
}

TEST(MessageBoxFailureReportTest, ShowsNumberAndDescriptionWithTheErrorIconOwnedByTheWindow) {
  HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                               200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(owner, nullptr);
  testing::DrainMessages();

  SeenBox seen;
  // Taken here because inside the lambda it would be the watcher's own ID.
  const DWORD ui_thread = GetCurrentThreadId();
  std::thread watcher([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    HWND box = nullptr;
    while (!box && std::chrono::steady_clock::now() < deadline) {
      box = FindMessageBox(ui_thread);
      if (!box) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!box) return;
    seen.found = true;
    seen.owner = GetWindow(box, GW_OWNER);
    seen.title = WindowText(box);
    // A message box keeps its text in the static control 0xFFFF.
    seen.text = WindowText(GetDlgItem(box, 0xFFFF));
    seen.error_icon = HasIcon(box, LoadIconW(nullptr, IDI_ERROR));
    // Comes last because it closes the box, and with it the controls read above.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });

  // The system's words, as FormatMessageW gives them, with their line break.
  MessageBoxFailureReport report(
      [](long) -> Text { return L"The server name cannot be resolved.\r\n"; });
  // The expected text holds nothing of this description, so the comparison also shows that the
  // address stays out of the box.
  report.Show(owner, Failure(12007, L"The download of https://a.example/?rNum=1 failed"));
  watcher.join();
  DestroyWindow(owner);
  testing::DrainMessages();

  ASSERT_TRUE(seen.found) << "no message box appeared";
  EXPECT_EQ(seen.owner, owner);
  EXPECT_EQ(seen.title, L"Hostwick");
  // 错误 12007 / 操作没有完成。 / the system's words: the report's text (FailureReportText).
  EXPECT_EQ(seen.text, L"\u9519\u8BEF 12007\r\n\r\n\u64CD\u4F5C\u6CA1\u6709\u5B8C\u6210\u3002"
                       L"\r\nThe server name cannot be resolved.");
  EXPECT_TRUE(seen.error_icon);
}

}  // namespace
}  // namespace hostwick
