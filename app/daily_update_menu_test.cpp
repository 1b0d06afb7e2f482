// The system menu's "每天自动更新", driven in-process with the fakes of the Task Scheduler and the
// installer.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/fake_app_services.h"
#include "app/main_window_win.h"
#include "app/window_test_support_win.h"
#include "daily/daily_task.h"
#include "daily/daily_update.h"
#include "testing/fake_platform.h"

namespace hostwick {
namespace {

using testing::DrainMessages;
using testing::RecordingFailureReport;

const Text kLabel = L"每天自动更新";
// The fakes' clock says 09:00, when the task then runs each day.
const Text kTurnedOn = L"已开启" + kLabel + L"：每天 09:00 和每次登录后运行";
const Text kTurnedOff = L"已关闭" + kLabel;
const Text kLastSucceeded = L"（上次：12-21 09:00 成功）";

// The menu item as read back; `found` tells a missing item from one that is merely unchecked.
struct Item {
  Text text;
  bool checked = false;
  bool found = false;
};

Item DailyItem(HWND window) {
  Item item;
  // FALSE returns the window's own copy of the menu; TRUE would reset it to the default and lose
  // the items added to it.
  HMENU menu = GetSystemMenu(window, FALSE);
  wchar_t text[256] = {};
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_STRING | MIIM_STATE;
  info.dwTypeData = text;
  info.cch = 256;
  // FALSE looks the item up by its identifier, not by its position. On failure `item` goes back as
  // it began, with `found` false.
  if (!menu || !GetMenuItemInfoW(menu, SystemMenuId(SystemMenuAction::kDailyUpdate), FALSE, &info)) return item;
  item.found = true;
  item.text = text;
  item.checked = (info.fState & MFS_CHECKED) != 0;
  return item;
}

Text TextOf(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

RegisteredTask TaskStarting(TextView program, std::optional<TaskRun> last_run = std::nullopt) {
  return {DailyTaskXml({Text(program), L"/refresh", L"S-1-5-21-1-2-3-1001", {2026, 1, 1, 8, 0}}),
          last_run};
}

const testing::FakeTaskScheduler::Key kTaskKey{Text(DailyTaskFolder), Text(DailyTaskName)};

// One window over its own fakes, shown and with its posted messages handled.
class DailyMenuWindow {
 public:
  // `arrange` runs before Create because the window reads the task while it opens; a task added
  // later shows only when the menu is opened.
  explicit DailyMenuWindow(const std::function<void(testing::FakePlatform&)>& arrange = {}) {
    if (arrange) arrange(fake);
    EXPECT_TRUE(window.Create(GetModuleHandleW(nullptr)));
    window.Show(SW_SHOWNORMAL);
    DrainMessages();
  }
  ~DailyMenuWindow() {
    // A failed step destroys the window during the test, so there may be none left here.
    if (window.hwnd()) DestroyWindow(window.hwnd());
    DrainMessages();
  }

  void Click() {
    // SendMessageW returns after the window has handled the command, so the tests can look at the
    // result at once.
    SendMessageW(window.hwnd(), WM_SYSCOMMAND, SystemMenuId(SystemMenuAction::kDailyUpdate), 0);
  }
  Item item() { return DailyItem(window.hwnd()); }
  Text tip() { return TextOf(window.control(MainWindow::kTipId)); }
  bool TaskExists() { return fake.tasks.tasks.count(kTaskKey) != 0; }

  testing::FakePlatform fake;
  RecordingFailureReport report;
  MainWindow window{testing::AppServicesOf(fake), report};
};

TEST(DailyUpdateMenuTest, ComesLastInTheWindowMenuAfterTheItemsThatTakeAChangeBack) {
  DailyMenuWindow w;
  HMENU menu = GetSystemMenu(w.window.hwnd(), FALSE);
  const int count = GetMenuItemCount(menu);
  // Guards the two positions read below; with fewer items count - 2 would be negative.
  ASSERT_GE(count, 2);
  EXPECT_EQ(GetMenuItemID(menu, count - 1), SystemMenuId(SystemMenuAction::kDailyUpdate));
  EXPECT_EQ(GetMenuItemID(menu, count - 2), SystemMenuId(SystemMenuAction::kRemoveBlock));
}

TEST(DailyUpdateMenuTest, ShowsTheTaskAsTheSchedulerHasItWhenTheWindowOpens) {
  struct Case {
    const char* what;
    std::function<void(testing::FakePlatform&)> arrange;
    Text text;
    bool checked;
  };
  const Text installed = L"C:\\Program Files\\Hostwick\\Hostwick.exe";
  const std::vector<Case> cases = {
      {"no task", {}, kLabel, false},
      {"a task that has not run",
       [&](testing::FakePlatform& f) { f.tasks.tasks[kTaskKey] = TaskStarting(installed); },
       kLabel, true},
      {"a task whose last run succeeded",
       [&](testing::FakePlatform& f) {
         f.tasks.tasks[kTaskKey] = TaskStarting(installed, TaskRun{{2026, 12, 21, 9, 0}, 0});
       },
       kLabel + kLastSucceeded, true},
      {"a task that starts a copy in Downloads",
       [](testing::FakePlatform& f) {
         f.tasks.tasks[kTaskKey] = TaskStarting(L"C:\\Users\\a\\Downloads\\Hostwick.exe");
       },
       kLabel, true},
      {"a Task Scheduler that cannot be asked",
       [](testing::FakePlatform& f) { f.tasks.find_failure.emplace(1753, "No endpoints."); },
       kLabel, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DailyMenuWindow w(c.arrange);
    const Item item = w.item();
    ASSERT_TRUE(item.found);
    EXPECT_EQ(item.text, c.text);
    EXPECT_EQ(item.checked, c.checked);
    EXPECT_EQ(w.report.count, 0);
  }
}

TEST(DailyUpdateMenuTest, AClickTurnsItOnAndTheNextTurnsItOff) {
  DailyMenuWindow w;
  w.Click();
  EXPECT_EQ(w.tip(), kTurnedOn);
  EXPECT_TRUE(w.item().checked);
  EXPECT_TRUE(w.TaskExists());
  EXPECT_TRUE(w.fake.installer.installed);
  EXPECT_TRUE(RunsOnlyDailyUpdateOf(w.fake.tasks.XmlOf(DailyTaskFolder, DailyTaskName),
                                    w.fake.installer.path, L"/refresh"));

  w.Click();
  EXPECT_EQ(w.tip(), kTurnedOff);
  EXPECT_FALSE(w.item().checked);
  EXPECT_FALSE(w.TaskExists());
  EXPECT_FALSE(w.fake.installer.installed);
  EXPECT_EQ(w.report.count, 0);
  EXPECT_TRUE(IsWindow(w.window.hwnd()));
}

TEST(DailyUpdateMenuTest, AClickOnATaskThatStartsSomethingElseRegistersItProperly) {
  DailyMenuWindow w([](testing::FakePlatform& f) {
    f.tasks.tasks[kTaskKey] = TaskStarting(L"C:\\Users\\a\\Downloads\\Hostwick.exe");
  });
  ASSERT_TRUE(w.item().checked);
  w.Click();
  EXPECT_EQ(w.tip(), kTurnedOn);
  EXPECT_TRUE(w.item().checked);
  EXPECT_TRUE(RunsOnlyDailyUpdateOf(w.fake.tasks.XmlOf(DailyTaskFolder, DailyTaskName),
                                    w.fake.installer.path, L"/refresh"));
  EXPECT_TRUE(w.fake.installer.installed);
}

TEST(DailyUpdateMenuTest, OpeningTheMenuReadsTheLastRunAgain) {
  DailyMenuWindow w;
  w.fake.tasks.tasks[kTaskKey] = TaskStarting(L"C:\\Program Files\\Hostwick\\Hostwick.exe",
                                              TaskRun{{2026, 12, 21, 9, 0}, 0});
  // Still unchecked: the task was put into the scheduler behind the window's back.
  EXPECT_FALSE(w.item().checked);
  // What Windows sends before it shows a menu; TRUE in the high word says that it is the window
  // menu.
  SendMessageW(w.window.hwnd(), WM_INITMENUPOPUP,
               reinterpret_cast<WPARAM>(GetSystemMenu(w.window.hwnd(), FALSE)), MAKELPARAM(0, TRUE));
  EXPECT_EQ(w.item().text, kLabel + kLastSucceeded);
  EXPECT_TRUE(w.item().checked);
}

TEST(DailyUpdateMenuTest, AFailedStepIsReportedLeavesNoCopyAndTheWindowEndsWithAFailuresCode) {
  DailyMenuWindow w([](testing::FakePlatform& f) {
    f.tasks.register_failure.emplace(5, "Access is denied.");
  });
  HWND hwnd = w.window.hwnd();
  w.Click();
  ASSERT_EQ(w.report.count, 1);
  EXPECT_EQ(w.report.shown->number(), 5);
  EXPECT_EQ(w.report.owner, hwnd);
  EXPECT_FALSE(w.fake.installer.installed);
  EXPECT_FALSE(w.TaskExists());
  // 取消 leaves the window, its item still off.
  ASSERT_TRUE(IsWindow(hwnd));
  EXPECT_FALSE(w.item().checked);
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(RunMessageLoop(w.window), kFailureExitCode);
}

}  // namespace
}  // namespace hostwick
