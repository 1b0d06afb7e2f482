/*
 * Compares the complete strings that the status and menu functions return with texts put together
 * here. Two of the tests loop over a table whose rows share one expectation, so SCOPED_TRACE adds
 * the row's description to tell which of them failed. A deliberate change of wording therefore has
 * to be made here as well.
 */
#include "app/status_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/task_scheduler.h"

namespace hostwick {
namespace {

// The texts spelled out here rather than taken from app/texts.h, so that a wrong one there
// fails.
// "恭喜成功！记得最好每天更新一下哟~~"
const Text kUpdateSucceeded =
    L"\u606D\u559C\u6210\u529F\uFF01\u8BB0\u5F97\u6700\u597D\u6BCF\u5929\u66F4\u65B0"
    L"\u4E00\u4E0B\u54DF~~";

TEST(OutcomeTextTest, SaysWhatEachCommandDidAndHowManyLinesTheUpdateLeftOut) {
  struct Case {
    const char* what;
    CommandOutcome outcome;
    Text text;
  };
  // The update rows leave the proof at its default. They get the success text only if that default
  // holds a proof whose verdict is neither of the two failing ones, so a changed default shows up
  // here. The row with 12345 also pins that the count is written without digit grouping.
  const std::vector<Case> cases = {
      {"update", {HostsCommand::kUpdate}, kUpdateSucceeded},
      // 已略去列表中的 3 行
      {"update that left lines out", {HostsCommand::kUpdate, 3},
       kUpdateSucceeded + L"\r\n\u5DF2\u7565\u53BB\u5217\u8868\u4E2D\u7684 3 \u884C"},
      {"update that left many out", {HostsCommand::kUpdate, 12345},
       kUpdateSucceeded + L"\r\n\u5DF2\u7565\u53BB\u5217\u8868\u4E2D\u7684 12345 \u884C"},
      // 已恢复更新前的 hosts 文件
      {"restore", {HostsCommand::kRestore},
       L"\u5DF2\u6062\u590D\u66F4\u65B0\u524D\u7684 hosts \u6587\u4EF6"},
      // 已移除 GitHub 区块
      {"removal", {HostsCommand::kRemoveBlock}, L"\u5DF2\u79FB\u9664 GitHub \u533A\u5757"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OutcomeText(c.outcome), c.text);
  }
}

TEST(DailyUpdateSwitchedTextTest, SaysWhetherTheDailyUpdateIsNowOnOrOff) {
  // 已开启每天自动更新, 已关闭每天自动更新
  EXPECT_EQ(DailyUpdateSwitchedText(true),
            L"\u5DF2\u5F00\u542F\u6BCF\u5929\u81EA\u52A8\u66F4\u65B0");
  EXPECT_EQ(DailyUpdateSwitchedText(false),
            L"\u5DF2\u5173\u95ED\u6BCF\u5929\u81EA\u52A8\u66F4\u65B0");
}

// "每天自动更新", "（上次：", "成功", "失败", "运行中", "）"
const Text kLabel = L"\u6BCF\u5929\u81EA\u52A8\u66F4\u65B0";
// The constants hold no blanks, so the expected strings add those after the time and before a
// failure's number themselves.
const Text kLast = L"\uFF08\u4E0A\u6B21\uFF1A";
const Text kSucceeded = L"\u6210\u529F";
const Text kFailed = L"\u5931\u8D25";
const Text kRunning = L"\u8FD0\u884C\u4E2D";
const Text kClose = L"\uFF09";

TEST(DailyUpdateMenuTextTest, CarriesTheLastRunWhenThereIsOne) {
  struct Case {
    const char* what;
    DailyUpdateState state;
    Text text;
  };
  // The single-digit hour and minute check the padding: 9 and 0 must read 09:00. The year is not
  // shown.
  const LocalTime at{2026, 12, 21, 9, 0};
  // The failed rows cover both forms of number: 12029 and 1 are below 0x10000 and stay decimal,
  // while 0x00041306 is above it and keeps its leading zeros. The subtraction in the HRESULT row
  // makes the value negative whether long has 32 or 64 bits, and it must still print as
  // 0x8007052E.
  const std::vector<Case> cases = {
      {"no task", {}, kLabel},
      {"task never run", {true, true, std::nullopt}, kLabel},
      {"last run succeeded", {true, true, TaskRun{at, 0}},
       kLabel + kLast + L"12-21 09:00 " + kSucceeded + kClose},
      {"last run failed with a number", {true, true, TaskRun{at, 12029}},
       kLabel + kLast + L"12-21 09:00 " + kFailed + L" 12029" + kClose},
      {"last run failed with exit code 1", {true, true, TaskRun{{2027, 1, 2, 3, 4}, 1}},
       kLabel + kLast + L"01-02 03:04 " + kFailed + L" 1" + kClose},
      {"the scheduler's own error, an HRESULT",
       {true, true, TaskRun{at, static_cast<long>(0x8007052Eul - 0x100000000ul)}},
       kLabel + kLast + L"12-21 09:00 " + kFailed + L" 0x8007052E" + kClose},
      {"stopped at the time limit", {true, true, TaskRun{at, 0x00041306}},
       kLabel + kLast + L"12-21 09:00 " + kFailed + L" 0x00041306" + kClose},
      {"running now", {true, true, TaskRun{at, kTaskStillRunning}},
       kLabel + kLast + L"12-21 09:00 " + kRunning + kClose},
      {"a task that runs something else still shows its run", {true, false, TaskRun{at, 0}},
       kLabel + kLast + L"12-21 09:00 " + kSucceeded + kClose},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DailyUpdateMenuText(c.state), c.text);
  }
}

}  // namespace
}  // namespace hostwick
