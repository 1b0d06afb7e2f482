#include "app/failure_report_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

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
    if (reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0)) == icon) return true;
  }
  return false;
}

struct BoxCase {
  const char* name;
  bool offer_retry;
  int press;                  // the button the user presses
  std::vector<int> buttons;   // the buttons the box has
  ReportChoice choice;
};

class MessageBoxFailureReportTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxFailureReportTest, ShowsTheReportWithTheErrorIconOwnedByTheWindowAndItsButtons) {
  const BoxCase& c = GetParam();
  HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                               200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(owner, nullptr);
  testing::DrainMessages();

  SeenBox seen;
  std::vector<int> buttons;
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
    for (int id : {IDOK, IDCANCEL, IDRETRY, IDABORT, IDIGNORE, IDYES, IDNO}) {
      if (GetDlgItem(box, id)) buttons.push_back(id);
    }
    PostMessageW(box, WM_COMMAND, c.press, 0);
  });

  // The system's words, as FormatMessageW gives them, with their line break.
  MessageBoxFailureReport report(
      [](long) -> Text { return L"The server name cannot be resolved.\r\n"; });
  const ReportChoice choice =
      report.Show(owner, Failure(12007, "The download of https://a.example/?rNum=1 failed"),
                  c.offer_retry);
  watcher.join();
  DestroyWindow(owner);
  testing::DrainMessages();

  ASSERT_TRUE(seen.found) << "no message box appeared";
  EXPECT_EQ(seen.owner, owner);
  EXPECT_EQ(seen.title, L"Hostwick");
  // 操作没有完成。 / the system's words / （错误 12007）: the report's text (FailureReportText).
  EXPECT_EQ(seen.text, L"操作没有完成。\r\n\r\n"
                       L"The server name cannot be resolved.\r\n\r\n"
                       L"（错误 12007）");
  EXPECT_TRUE(seen.error_icon);
  std::sort(buttons.begin(), buttons.end());
  EXPECT_EQ(buttons, c.buttons);
  EXPECT_EQ(choice, c.choice);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, MessageBoxFailureReportTest,
    ::testing::Values(
        // IDCANCEL is 2, IDRETRY 4.
        BoxCase{"retry", true, IDRETRY, {IDCANCEL, IDRETRY}, ReportChoice::kRetry},
        BoxCase{"cancel", true, IDCANCEL, {IDCANCEL, IDRETRY}, ReportChoice::kCancel},
        // Where nothing can be tried again, the box has OK alone.
        BoxCase{"no_retry", false, IDOK, {IDOK}, ReportChoice::kCancel}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace hostwick
