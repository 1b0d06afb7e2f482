#include "app/status_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/task_scheduler.h"

namespace hostwick {
namespace {

// The texts spelled out here rather than taken from app/texts.h, so that a wrong one there
// fails.
const Text kUpdateSucceeded = L"恭喜成功！记得最好每天更新一下哟~~";

// The outcome of `command` that left `left_out` lines out, the proof's summary at its default.
CommandOutcome OutcomeOf(HostsCommand command, std::size_t left_out = 0) {
  CommandOutcome outcome;
  outcome.command = command;
  outcome.left_out = left_out;
  return outcome;
}

TEST(OutcomeTextTest, SaysWhatEachCommandDidAndHowManyLinesTheUpdateLeftOut) {
  struct Case {
    const char* what;
    CommandOutcome outcome;
    Text text;
  };
  const std::vector<Case> cases = {
      {"update", OutcomeOf(HostsCommand::kUpdate), kUpdateSucceeded},
      {"update that left lines out", OutcomeOf(HostsCommand::kUpdate, 3),
       kUpdateSucceeded + L"\r\n已略去列表中的 3 行"},
      {"update that left many out", OutcomeOf(HostsCommand::kUpdate, 12345),
       kUpdateSucceeded + L"\r\n已略去列表中的 12345 行"},
      {"restore", OutcomeOf(HostsCommand::kRestore),
       L"已恢复更新前的 hosts 文件"},
      {"removal", OutcomeOf(HostsCommand::kRemoveBlock), L"已移除 GitHub 区块"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OutcomeText(c.outcome), c.text);
  }
}

// The console's line of unverified names stays short however many there are: the page names
// first, then the others, at most kUnverifiedNamesNamed in all, then the whole count.
TEST(OutcomeConsoleTextTest, NamesAtMostTheFirstFewUnverifiedNames) {
  const auto names = [](const wchar_t* prefix, std::size_t count) {
    std::vector<Text> made;
    for (std::size_t i = 1; i <= count; ++i) {
      made.push_back(prefix + DecimalText(i) + L".github.io");
    }
    return made;
  };
  const struct {
    const char* name;
    std::vector<Text> pages;
    std::vector<Text> others;
    Text line;
  } cases[] = {
      {"as many as it names", {}, names(L"n", 10),
       L"未验证的名称 10 个：n1.github.io、n2.github.io、n3.github.io、n4.github.io、"
       L"n5.github.io、n6.github.io、n7.github.io、n8.github.io、n9.github.io、n10.github.io"},
      {"one more", {}, names(L"n", 11),
       L"未验证的名称 11 个：n1.github.io、n2.github.io、n3.github.io、n4.github.io、"
       L"n5.github.io、n6.github.io、n7.github.io、n8.github.io、n9.github.io、n10.github.io"
       L" 等 11 个"},
      {"page names first", {L"github.com", L"api.github.com"}, names(L"n", 3541),
       L"未验证的名称 3543 个：github.com、api.github.com、n1.github.io、n2.github.io、"
       L"n3.github.io、n4.github.io、n5.github.io、n6.github.io、n7.github.io、n8.github.io"
       L" 等 3543 个"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProbeSummary proof;
    proof.verdict = c.pages.empty() ? ProbeVerdict::kPagesVerified : ProbeVerdict::kPageNamesFailed;
    proof.failed_page_names = c.pages;
    proof.unverified_names = c.others;
    const Text text = OutcomeConsoleText(
        CommandOutcome{HostsCommand::kUpdate, 0, proof, 0}, [](long) { return Text(); });
    EXPECT_EQ(text.substr(text.rfind(L"\r\n") + 2), c.line);
  }
}

TEST(DailyUpdateSwitchedTextTest, SaysWhetherTheDailyUpdateIsNowOnOrOff) {
  EXPECT_EQ(DailyUpdateSwitchedText(true),
            L"已开启每天自动更新");
  EXPECT_EQ(DailyUpdateSwitchedText(false),
            L"已关闭每天自动更新");
}

const Text kLabel = L"每天自动更新";
const Text kLast = L"（上次：";
const Text kSucceeded = L"成功";
const Text kFailed = L"失败";
const Text kRunning = L"运行中";
const Text kClose = L"）";

TEST(DailyUpdateMenuTextTest, CarriesTheLastRunWhenThereIsOne) {
  struct Case {
    const char* what;
    DailyUpdateState state;
    Text text;
  };
  const LocalTime at{2026, 12, 21, 9, 0};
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
