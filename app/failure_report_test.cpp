#include "app/failure_report_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "app/texts.h"
#include "app/window_test_support_win.h"
#include "app/window_text_win.h"
#include "hosts/constants.h"
#include "platform/failure_numbers.h"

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

// How a message box lays out its text: the paragraphs (lines of the text) its static control
// wraps, and those whose last line holds no more than a character and a full stop.
struct BoxLayout {
  bool found = false;
  std::vector<std::wstring> wrapped;
  std::vector<std::wstring> orphans;
};

// Shows `text` in a message box with `style` at the test's DPI, measures each of its paragraphs
// against the static control's rectangle in the control's font, as the control draws it
// (DrawTextW with word breaks), and dismisses it.
BoxLayout LayOutInMessageBox(const std::wstring& text, UINT style) {
  BoxLayout layout;
  const DWORD ui_thread = GetCurrentThreadId();
  std::thread watcher([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    HWND box = nullptr;
    while (!box && std::chrono::steady_clock::now() < deadline) {
      box = FindMessageBox(ui_thread);
      if (!box) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!box) return;
    layout.found = true;
    HWND label = GetDlgItem(box, 0xFFFF);
    RECT client{};
    GetClientRect(label, &client);
    HDC dc = GetDC(label);
    const HGDIOBJ old_font =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    const auto height_of = [&](const std::wstring& part) {
      RECT rect{0, 0, client.right, 0};
      DrawTextW(dc, part.c_str(), static_cast<int>(part.size()), &rect,
                DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_LEFT | DT_NOPREFIX);
      return rect.bottom;
    };
    const int line = height_of(L"X");
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t end = std::min(text.find(L"\r\n", start), text.size());
      const std::wstring paragraph = text.substr(start, end - start);
      start = end + 2;
      if (paragraph.empty() || height_of(paragraph) <= line) continue;
      layout.wrapped.push_back(paragraph);
      // Its last two characters alone on its last line: without them it takes a line less. A
      // line without Chinese is no sentence of the program's but data (a long path), which a
      // narrow box breaks where it must.
      const bool sentence = std::any_of(paragraph.begin(), paragraph.end(),
                                        [](wchar_t c) { return c >= 0x3000 && c <= 0x9FFF; });
      if (sentence && paragraph.size() > 2 &&
          height_of(paragraph.substr(0, paragraph.size() - 2)) < height_of(paragraph)) {
        layout.orphans.push_back(paragraph);
      }
    }
    SelectObject(dc, old_font);
    ReleaseDC(label, dc);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
  });
  MessageBoxW(nullptr, text.c_str(), kProgramName, style);
  watcher.join();
  testing::DrainMessages();
  return layout;
}

std::string Utf8(const std::wstring& text) {
  std::string out(static_cast<std::size_t>(WideCharToMultiByte(
                      CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr)),
                  '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), static_cast<int>(out.size()),
                      nullptr, nullptr);
  out.pop_back();
  return out;
}

// The system's words for the codes below, as a Chinese Windows gives them.
Text ChineseWords(long code) {
  switch (code) {
    case 5:
      return L"拒绝访问。\r\n";
    case 32:
      return L"另一个程序正在使用此文件，进程无法访问。\r\n";
    default:
      return {};
  }
}

// Every download address failed alike, as offline.
Failure EveryAddressOffline() {
  std::vector<Failure> tries;
  for (const wchar_t* host : {L"cdn.jsdelivr.net", L"fastly.jsdelivr.net", L"gcore.jsdelivr.net",
                              L"testingcf.jsdelivr.net", L"raw.githubusercontent.com"}) {
    tries.push_back(Failure(12007, "not resolved").About(host));
  }
  return Failure(12007, "every address", std::move(tries));
}

// Every report the program words of its own, and the usage, read in the message box at the
// test's DPI: no sentence leaves a character or a full stop alone on its last line, and the
// usage keeps each switch on one line.
TEST(MessageBoxLayoutTest, NoSentenceLeavesACharacterAloneAndTheUsageKeepsOneLineASwitch) {
  std::vector<std::pair<std::string, std::wstring>> reports;
  const Text hosts = L"C:\\windows\\system32\\drivers\\etc\\hosts";
  reports.emplace_back("offline", FailureReportText(EveryAddressOffline(), ChineseWords));
  reports.emplace_back("read-only", FailureReportText(Failure(5, "x").About(hosts), ChineseWords));
  reports.emplace_back("held", FailureReportText(Failure(32, "x").About(hosts + L".hostwick.bak"), ChineseWords));
  for (const OwnFailureSentence& own : kOwnFailureSentences) {
    reports.emplace_back("own " + std::to_string(own.number),
                         FailureReportText(Failure(own.number, "x"), ChineseWords));
  }
  for (const auto& [name, text] : reports) {
    SCOPED_TRACE(name);
    const BoxLayout layout = LayOutInMessageBox(text, MB_RETRYCANCEL | MB_ICONERROR);
    ASSERT_TRUE(layout.found);
    for (const std::wstring& orphan : layout.orphans) {
      ADD_FAILURE() << "leaves its end alone on a line at " << testing::ExpectedDpi()
                    << " dpi: " << Utf8(orphan);
    }
  }

  const Text usage = UsageText(L"/bogus");
  const BoxLayout layout = LayOutInMessageBox(usage, MB_OK | MB_ICONINFORMATION);
  ASSERT_TRUE(layout.found);
  for (const std::wstring& wrapped : layout.wrapped) {
    ADD_FAILURE() << "the usage wraps at " << testing::ExpectedDpi() << " dpi: " << Utf8(wrapped);
  }
}

}  // namespace
}  // namespace hostwick
