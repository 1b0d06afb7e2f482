// The window's own row of the features under the label, driven in-process with the fakes: each
// control is there, usable when its action can do something, and a click runs that action.

#include <windows.h>

#include <commctrl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/automatic_run.h"
#include "app/result_table_win.h"
#include "app/fake_app_services.h"
#include "app/main_window_win.h"
#include "app/texts.h"
#include "app/window_test_support_win.h"
#include "app/window_text_win.h"
#include "daily/daily_task.h"
#include "daily/run_record.h"
#include "testing/fake_platform.h"
#include "testing/fake_record_store.h"

namespace hostwick {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::DrainMessages;
using testing::PumpUntil;

constexpr char kList[] = "# GitHub Host Start\r\n140.82.112.3 github.com\r\n# GitHub Host End";
const testing::FakeTaskScheduler::Key kTaskKey{Text(DailyTaskFolder), Text(DailyTaskName)};

// One window over its own fakes and record, shown, with its posted messages handled.
class RowWindow {
 public:
  explicit RowWindow(const std::function<void(RowWindow&)>& arrange = {}) {
    fake.prober.Set(L"github.com", L"140.82.112.3", testing::FakeAddressProber::Verified(30));
    fake.http.response = {200, kList};
    if (arrange) arrange(*this);
    EXPECT_TRUE(window.Create(GetModuleHandleW(nullptr)));
    window.Show(SW_SHOWNORMAL);
    DrainMessages();
  }
  ~RowWindow() {
    if (window.hwnd()) DestroyWindow(window.hwnd());
    DrainMessages();
  }
  RowWindow(const RowWindow&) = delete;
  RowWindow& operator=(const RowWindow&) = delete;

  HWND control(MainWindow::ControlId id) { return window.control(id); }
  void Click(MainWindow::ControlId id) { SendMessageW(control(id), BM_CLICK, 0, 0); }
  bool Enabled(MainWindow::ControlId id) { return IsWindowEnabled(control(id)) != FALSE; }
  bool Checked() {
    return SendMessageW(control(MainWindow::kDailyCheckBoxId), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  Text State() { return WindowText(control(MainWindow::kDailyStateId)); }
  Text Tip() { return WindowText(control(MainWindow::kTipId)); }

  AppServices Services() {
    AppServices services = testing::AppServicesOf(fake);
    services.daily.automatic_runs = &record;
    return services;
  }

  testing::FakePlatform fake;
  testing::FakeRecordStore record;
  testing::RecordingFailureReport report;
  MainWindow window{Services(), report};
};

RECT RectInClient(HWND parent, HWND child) {
  RECT rect;
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The height `text` takes when `control`'s font lays it out, wrapped, in `control`'s width.
int WrappedHeight(HWND control, const Text& text) {
  RECT client;
  GetClientRect(control, &client);
  HDC dc = GetDC(control);
  const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(dc, font);
  RECT measured{0, 0, client.right, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return measured.bottom;
}

TEST(FeatureRowTest, ItsControlsSitUnderTheLabelInsideTheClientArea) {
  RowWindow w;
  HWND form = w.window.hwnd();
  RECT client;
  GetClientRect(form, &client);
  const RECT tip = RectInClient(form, w.control(MainWindow::kTipId));
  struct Case {
    MainWindow::ControlId id;
    const wchar_t* class_name;
    Text text;
  };
  const Case cases[] = {
      {MainWindow::kCheckButtonId, L"Button", L"检查 GitHub 连接"},
      {MainWindow::kRestoreButtonId, L"Button", L"恢复更新前的 hosts 文件"},
      {MainWindow::kDailyCheckBoxId, L"Button", L"每天自动更新"},
      {MainWindow::kDailyStateId, L"Static", Text(kDailyUpdateOffHint)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HWND hwnd = w.control(c.id);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(GetParent(hwnd), form);
    wchar_t class_name[32] = {};
    GetClassNameW(hwnd, class_name, 32);
    EXPECT_EQ(std::wstring(class_name), c.class_name);
    EXPECT_EQ(WindowText(hwnd), c.text);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    const RECT at = RectInClient(form, hwnd);
    EXPECT_GE(at.top, tip.bottom) << "under the label";
    EXPECT_GE(at.left, 0);
    EXPECT_LE(at.right, client.right);
    EXPECT_LE(at.bottom, client.bottom) << "in sight without enlarging the window";
  }
  const auto box_style = static_cast<DWORD>(GetWindowLongPtrW(
      w.control(MainWindow::kDailyCheckBoxId), GWL_STYLE));
  EXPECT_EQ(box_style & BS_TYPEMASK, static_cast<DWORD>(BS_CHECKBOX));
  EXPECT_TRUE(box_style & WS_TABSTOP);
  EXPECT_FALSE(w.Checked());
}

// The restore is usable exactly when there is a backup to put back, as its menu item; the check
// whenever no update or check runs.
TEST(FeatureRowTest, TheRestoreIsUsableOnlyWithABackup) {
  for (const bool with_backup : {false, true}) {
    SCOPED_TRACE(with_backup ? "a backup" : "no backup");
    RowWindow w([&](RowWindow& r) {
      if (with_backup) r.fake.backup.content = "old";
    });
    EXPECT_EQ(w.Enabled(MainWindow::kRestoreButtonId), with_backup);
    EXPECT_TRUE(w.Enabled(MainWindow::kCheckButtonId));
    EXPECT_TRUE(w.Enabled(MainWindow::kDailyCheckBoxId));
  }
  // An update makes the backup, and the button follows at its end.
  RowWindow w;
  w.fake.hosts.content = "127.0.0.1 localhost\r\n";
  ASSERT_FALSE(w.Enabled(MainWindow::kRestoreButtonId));
  w.Click(MainWindow::kCommand1Id);
  ASSERT_TRUE(PumpUntil([&] { return !w.window.updating(); }));
  EXPECT_TRUE(w.Enabled(MainWindow::kRestoreButtonId));
  EXPECT_EQ(w.report.count, 0);
}

TEST(FeatureRowTest, TheCheckButtonShowsTheTableAndWritesNothing) {
  RowWindow w([](RowWindow& r) {
    r.fake.hosts.content =
        "# GitHub Host Start\r\n140.82.112.3 github.com\r\n# GitHub Host End\r\n";
  });
  w.Click(MainWindow::kCheckButtonId);
  HWND table = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    table = FindWindowW(kResultTableWindowClassName, nullptr);
    return table != nullptr && !w.window.updating();
  }));
  EXPECT_EQ(GetWindow(table, GW_OWNER), w.window.hwnd());
  // The table's first row names the block's pair.
  HWND list = FindWindowExW(table, nullptr, WC_LISTVIEWW, nullptr);
  ASSERT_NE(list, nullptr);
  std::vector<std::wstring> cells;
  for (int column = 0; column < 2; ++column) {
    wchar_t text[128] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 128;
    SendMessageW(list, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item));
    cells.emplace_back(text);
  }
  EXPECT_THAT(cells, ::testing::ElementsAre(L"github.com", L"140.82.112.3"));
  EXPECT_EQ(w.fake.hosts.writes + w.fake.backup.writes, 0);
  EXPECT_EQ(w.report.count, 0);
  DestroyWindow(table);
}

TEST(FeatureRowTest, TheRestoreButtonPutsTheBackupBack) {
  RowWindow w([](RowWindow& r) {
    r.fake.hosts.content = "new\r\n";
    r.fake.backup.content = "old\r\n";
  });
  w.Click(MainWindow::kRestoreButtonId);
  EXPECT_EQ(w.fake.hosts.content, "old\r\n");
  EXPECT_EQ(w.fake.backup.content, "new\r\n");
  EXPECT_EQ(w.Tip(), kRestoredMessage);
  EXPECT_EQ(w.report.count, 0);
}

// The box turns the daily update on, says when it runs and where the copy is, and turns it off
// again; its check mark follows the task, as the system menu's item does. A scheduler that
// reports no triggers back (Wine's) still shows the time the window registered.
TEST(FeatureRowTest, TheDailyBoxTurnsTheDailyUpdateOnAndOff) {
  for (const bool reports_triggers : {true, false}) {
    SCOPED_TRACE(reports_triggers ? "the scheduler reports the triggers" : "it keeps none");
    RowWindow w([&](RowWindow& r) {
      r.fake.session.now = {2027, 1, 4, 8, 7};
      if (!reports_triggers) {
        r.fake.tasks.reported_xml = L"<Task><Triggers/><Actions><Exec/></Actions></Task>";
      }
    });
    const Text copy = w.fake.installer.path;
    w.Click(MainWindow::kDailyCheckBoxId);
    EXPECT_EQ(w.fake.tasks.tasks.count(kTaskKey), 1u);
    EXPECT_TRUE(w.fake.installer.installed);
    EXPECT_TRUE(w.Checked());
    EXPECT_EQ(w.Tip(), L"已开启每天自动更新：每天 08:07 和每次登录后运行");
    EXPECT_EQ(w.State(), L"每天 08:07 和每次登录后运行\r\n程序的副本：" + copy +
                             L"\r\n尚未自动更新过");
    // The clock moves on; the task still runs at the time it was registered with.
    w.fake.session.now.hour = 10;
    SendMessageW(w.window.hwnd(), WM_INITMENUPOPUP,
                 reinterpret_cast<WPARAM>(GetSystemMenu(w.window.hwnd(), FALSE)),
                 MAKELPARAM(0, TRUE));
    EXPECT_THAT(w.State(), StartsWith(L"每天 08:07 "));

    w.Click(MainWindow::kDailyCheckBoxId);
    EXPECT_EQ(w.fake.tasks.tasks.count(kTaskKey), 0u);
    EXPECT_FALSE(w.fake.installer.installed);
    EXPECT_FALSE(w.Checked());
    EXPECT_EQ(w.Tip(), kDailyUpdateOffMessage);
    EXPECT_EQ(w.State(), kDailyUpdateOffHint);
    EXPECT_EQ(w.report.count, 0);
  }
}

AutomaticRun RunOnJanuaryFourth() {
  AutomaticRun run;
  run.time = {2027, 1, 4, 9, 5};
  run.network = L"CMCC-5G";
  run.end = AutomaticRunEnd::kUnchanged;
  run.verified_addresses = 30;
  return run;
}

// The last automatic run comes from its record when the window opens; a record the program did
// not write shows as none.
TEST(FeatureRowTest, TheDailyStateShowsTheLastRunFromItsRecord) {
  const auto task = [](RowWindow& r) {
    r.fake.tasks.tasks[kTaskKey] = RegisteredTask{
        DailyTaskXml({r.fake.installer.path, L"/update", L"S-1-5-21-1-2-3-1001",
                      {2026, 12, 21, 8, 0}}),
        std::nullopt};
  };
  RowWindow w([&](RowWindow& r) {
    task(r);
    WriteLastAutomaticRun(r.record, RunOnJanuaryFourth());
  });
  EXPECT_TRUE(w.Checked());
  EXPECT_EQ(w.State(), L"每天 08:00 和每次登录后运行\r\n程序的副本：" + w.fake.installer.path +
                           L"\r\n上次自动更新：1月4日 09:05，已验证 30 个地址，未改动\r\n"
                           L"网络：CMCC-5G");

  RowWindow damaged([&](RowWindow& r) {
    task(r);
    r.record.text = L"time=yesterday";
  });
  EXPECT_THAT(damaged.State(), ::testing::EndsWith(L"\r\n尚未自动更新过"));
  EXPECT_EQ(damaged.report.count, 0);
}

// The state's longest form (on, with a failure's sentence and a network's name) is laid out
// whole in its place at this DPI, in its own font.
TEST(FeatureRowTest, TheLongestDailyStateFitsItsPlace) {
  AutomaticRun failed = RunOnJanuaryFourth();
  failed.end = AutomaticRunEnd::kFailed;
  failed.detail = L"无法从任何地址下载 hosts 列表，hosts 文件未改动。";
  failed.network = L"ChinaNet-5G-办公室";
  RowWindow w([&](RowWindow& r) {
    r.fake.tasks.tasks[kTaskKey] = RegisteredTask{
        DailyTaskXml({r.fake.installer.path, L"/update", L"S-1-5-21-1-2-3-1001",
                      {2026, 12, 21, 8, 0}}),
        std::nullopt};
    WriteLastAutomaticRun(r.record, failed);
  });
  HWND state = w.control(MainWindow::kDailyStateId);
  ASSERT_THAT(w.State(), HasSubstr(failed.detail));
  RECT client;
  GetClientRect(state, &client);
  EXPECT_LE(WrappedHeight(state, w.State()), client.bottom) << testing::ExpectedDpi() << " dpi";
}

}  // namespace
}  // namespace hostwick
