#include "app/status_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <chrono>
#include <optional>
#include <vector>

#include "app/texts.h"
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

// The re-proof that kept the block says so with what it measured; one that updated speaks as
// the update; either adds a line when GitHub's pages go through the system's proxy.
TEST(OutcomeTextTest, TheReProofAndTheProxyNote) {
  const Text unchanged = L"GitHub 的地址在当前网络仍然可用，hosts 文件未改动";
  const Text proxy = L"\r\n浏览器走代理，hosts 仅对直连生效";
  ProbeSummary measured;
  measured.verified_addresses = 3;
  measured.measured_name = L"github.com";
  measured.measured_handshake = std::chrono::milliseconds(18);
  ProbeSummary pages_failed;
  pages_failed.verdict = ProbeVerdict::kPageNamesFailed;
  pages_failed.failed_page_names = {L"github.com"};
  const auto outcome = [](HostsCommand command, std::optional<RefreshVerdict> refresh,
                          ProbeSummary proof, bool through_proxy) {
    CommandOutcome o = OutcomeOf(command);
    if (refresh) o.refresh = RefreshDecision{*refresh, L"github.com"};
    o.proof = std::move(proof);
    o.through_proxy = through_proxy;
    return o;
  };
  const struct {
    const char* what;
    CommandOutcome outcome;
    Text text;
    bool warning;
  } cases[] = {
      {"kept", outcome(HostsCommand::kRefresh, RefreshVerdict::kUnchanged, measured, false),
       unchanged + L"\r\n已验证 3 个地址，github.com 18 ms", false},
      {"kept through a proxy",
       outcome(HostsCommand::kRefresh, RefreshVerdict::kUnchanged, measured, true),
       unchanged + proxy + L"\r\n已验证 3 个地址，github.com 18 ms", false},
      {"updated after a failed pin",
       outcome(HostsCommand::kRefresh, RefreshVerdict::kPinFailed, {}, false), kUpdateSucceeded,
       false},
      {"updated, a page name still failing",
       outcome(HostsCommand::kRefresh, RefreshVerdict::kPinFailed, pages_failed, false),
       L"已更新，但 github.com 无法连接\r\n" + Text(kUnreachableNextStep), true},
      {"update through a proxy", outcome(HostsCommand::kUpdate, std::nullopt, {}, true),
       kUpdateSucceeded + proxy, false},
      {"update direct", outcome(HostsCommand::kUpdate, std::nullopt, {}, false),
       kUpdateSucceeded, false},
      {"a page name failing, through a proxy",
       outcome(HostsCommand::kUpdate, std::nullopt, pages_failed, true),
       L"已更新，但 github.com 无法连接" + proxy + L"\r\n" + kUnreachableNextStep, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const OutcomeMessage message = OutcomeMessageOf(c.outcome);
    EXPECT_EQ(message.text, c.text);
    EXPECT_EQ(message.warning, c.warning);
  }
  // The console names the unverified names after a re-proof as after an update.
  ProbeSummary other_unverified = measured;
  other_unverified.unverified_names = {L"github.global.ssl.fastly.net"};
  EXPECT_EQ(OutcomeConsoleText(
                outcome(HostsCommand::kRefresh, RefreshVerdict::kUnchanged, other_unverified, false),
                [](long) { return Text(); }),
            unchanged + L"\r\n已验证 3 个地址，github.com 18 ms\r\n未验证的名称 1 个：github.global.ssl.fastly.net");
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
