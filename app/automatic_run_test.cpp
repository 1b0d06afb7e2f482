#include "app/automatic_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "app/command_line.h"
#include "app/exit_codes.h"
#include "app/fake_app_services.h"
#include "app/texts.h"
#include "testing/fake_platform.h"
#include "testing/fake_record_store.h"

namespace hostwick {
namespace {

using ::testing::StartsWith;

constexpr LocalTime kJanuaryFourth{2027, 1, 4, 9, 5};

// The record's two lines, one case for each way a run can end.
TEST(AutomaticRunTextTest, SaysWhenWhatAndOnWhichNetwork) {
  struct Case {
    const char* name;
    AutomaticRun run;
    Text text;
  };
  const auto run = [](AutomaticRunEnd end, std::size_t verified, std::size_t moved, bool warning,
                      Text detail, std::optional<Text> network) {
    AutomaticRun made;
    made.time = kJanuaryFourth;
    made.end = end;
    made.verified_addresses = verified;
    made.moved_names = moved;
    made.warning = warning;
    made.detail = std::move(detail);
    made.network = std::move(network);
    return made;
  };
  const Case cases[] = {
      {"unchanged", run(AutomaticRunEnd::kUnchanged, 30, 0, false, L"", L"CMCC-5G"),
       L"上次自动更新：1月4日 09:05，已验证 30 个地址，未改动\r\n网络：CMCC-5G"},
      {"updated_with_moves", run(AutomaticRunEnd::kUpdated, 30, 2, false, L"", L"CMCC-5G"),
       L"上次自动更新：1月4日 09:05，已验证 30 个地址，已更新 2 个名称\r\n网络：CMCC-5G"},
      {"updated_without_moves", run(AutomaticRunEnd::kUpdated, 12, 0, false, L"", L"Home"),
       L"上次自动更新：1月4日 09:05，已验证 12 个地址，已更新\r\n网络：Home"},
      // The warning's own first line stands where the counts would.
      {"warning", run(AutomaticRunEnd::kUpdated, 3, 1, true, L"已更新，但 github.com 无法连接",
                      std::nullopt),
       L"上次自动更新：1月4日 09:05，已更新，但 github.com 无法连接\r\n网络：未知"},
      {"failed", run(AutomaticRunEnd::kFailed, 0, 0, false, L"无法下载。", L"Office"),
       L"上次自动更新：1月4日 09:05，无法下载。\r\n网络：Office"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LastAutomaticRunText(c.run), c.text) << c.name;
  }
  AutomaticRun december = cases[0].run;
  december.time = {2026, 12, 31, 23, 59};
  EXPECT_THAT(LastAutomaticRunText(december), StartsWith(L"上次自动更新：12月31日 23:59，"));
}

// Turned on, it says when the task runs: from the definition the scheduler reports back, else
// (a scheduler that keeps no triggers, as Wine's) the time it was registered with; never a
// time the clock says later.
TEST(AutomaticRunTextTest, TurningOnSaysWhenItRunsAndWhereTheCopyIs) {
  EXPECT_EQ(DailyUpdateOnText(std::nullopt, L"C:\\H.exe"),
            L"已开启每天自动更新：每天和每次登录后运行\r\n程序的副本：C:\\H.exe");
  struct Case {
    const char* name;
    std::optional<Text> reported_xml;
  };
  const Case cases[] = {
      {"reported back", std::nullopt},
      {"without triggers", L"<Task><Triggers/><Actions><Exec/></Actions></Task>"},
  };
  for (const Case& c : cases) {
    testing::FakePlatform fake;
    fake.session.now = {2027, 1, 4, 8, 7};
    fake.tasks.reported_xml = c.reported_xml;
    const AppServices services = testing::AppServicesOf(fake);
    const Text said = SwitchDailyUpdate(
        [&](DailyUpdateServices daily) {
          const bool on = ToggleDailyUpdate(daily);
          fake.session.now.minute = 8;  // the minute turns before the message is made
          return on;
        },
        services.daily);
    EXPECT_EQ(said, L"已开启每天自动更新：每天 08:07 和每次登录后运行\r\n程序的副本：" +
                        fake.installer.path)
        << c.name;
  }
}

// Under the window's check box: on, when it runs and where the copy is, then the last run or
// that there was none; off, the last run or what turning it on would do.
TEST(AutomaticRunTextTest, TheDailyStateUnderTheCheckBox) {
  AutomaticRun run;
  run.time = kJanuaryFourth;
  run.end = AutomaticRunEnd::kUnchanged;
  run.verified_addresses = 30;
  run.network = L"Home";
  const Text last = L"上次自动更新：1月4日 09:05，已验证 30 个地址，未改动\r\n网络：Home";
  const Text schedule = L"每天 08:07 和每次登录后运行\r\n程序的副本：C:\\P\\Hostwick.exe\r\n";
  DailyUpdateState on;
  on.on = true;
  on.daily_start = LocalTime{2027, 1, 4, 8, 7};
  DailyUpdateState on_unknown_start = on;
  on_unknown_start.daily_start.reset();
  struct Case {
    const char* name;
    DailyUpdateState state;
    std::optional<AutomaticRun> run;
    Text text;
  };
  const Case cases[] = {
      {"on_and_ran", on, run, schedule + last},
      {"on_not_yet_run", on, std::nullopt, schedule + L"尚未自动更新过"},
      {"on_start_unknown", on_unknown_start, run,
       L"每天和每次登录后运行\r\n程序的副本：C:\\P\\Hostwick.exe\r\n" + last},
      {"off_after_runs", DailyUpdateState{}, run, last},
      {"off_never_ran", DailyUpdateState{}, std::nullopt, Text(kDailyUpdateOffHint)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DailyUpdateStateText(c.state, c.run, L"C:\\P\\Hostwick.exe"), c.text) << c.name;
  }
}

class RecordingLines final : public LineWriter {
 public:
  void WriteLine(const Text& line) noexcept override { lines.push_back(line); }
  std::vector<Text> lines;
};

// A command run without a window, with the recorder listening, leaves the record the window
// reads back; the record's failure does not change what the run says or its exit code.
TEST(AutomaticRunRecorderTest, ARunWithoutAWindowLeavesItsRecord) {
  struct Case {
    const char* name;
    bool download_fails;
    bool address_verifies;
    bool store_fails;
    int exit_code;
    std::optional<AutomaticRun> record;
  };
  AutomaticRun updated;
  updated.time = kJanuaryFourth;
  updated.network = L"CMCC-5G";
  updated.end = AutomaticRunEnd::kUpdated;
  updated.verified_addresses = 1;
  updated.detail = L"已验证 1 个地址，github.com 30 ms";
  AutomaticRun warned = updated;
  warned.verified_addresses = 0;
  warned.warning = true;
  warned.detail = L"已更新，但无法直接连接 GitHub，可能需要代理";
  AutomaticRun failed;
  failed.time = kJanuaryFourth;
  failed.network = L"CMCC-5G";
  failed.end = AutomaticRunEnd::kFailed;
  failed.failure_number = 12029;
  failed.detail = kDownloadFailedSentence;
  const Case cases[] = {
      {"updated", false, true, false, kSuccessExitCode, updated},
      {"updated_with_warning", false, false, false, kSuccessExitCode, warned},
      {"failed", true, true, false, kFailureExitCode, failed},
      {"store_fails", false, true, true, kSuccessExitCode, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform fake;
    fake.hosts.content = "a";
    fake.http.response = {200, "# GitHub Host Start\n1.2.3.4 github.com\n# GitHub Host End\n"};
    if (c.download_fails) fake.http.failure = Failure(12029, "The download failed.");
    if (c.address_verifies) {
      fake.prober.Set(L"github.com", L"1.2.3.4", testing::FakeAddressProber::Verified(30));
    }
    testing::FakeRecordStore store;
    store.write_fails = c.store_fails;
    AutomaticRunRecorder recorder(store, kJanuaryFourth, L"CMCC-5G", nullptr);
    RecordingLines out;
    RecordingLines unheard;
    EXPECT_EQ(RunCommandWithoutWindow(HostsCommand::kUpdate, testing::AppServicesOf(fake), out,
                                      nullptr, &recorder),
              c.exit_code);
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_EQ(ReadLastAutomaticRun(store), c.record);
    // The same run without the recorder prints the same line.
    testing::FakePlatform again;
    again.hosts.content = "a";
    again.http.response = fake.http.response;
    again.http.failure = fake.http.failure;
    if (c.address_verifies) {
      again.prober.Set(L"github.com", L"1.2.3.4", testing::FakeAddressProber::Verified(30));
    }
    RunCommandWithoutWindow(HostsCommand::kUpdate, testing::AppServicesOf(again), unheard,
                            nullptr);
    EXPECT_EQ(out.lines, unheard.lines);
  }
}

}  // namespace
}  // namespace hostwick
