#include "daily/run_record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "testing/failure_matchers.h"
#include "testing/fake_record_store.h"

namespace hostwick {
namespace {

using testing::FakeRecordStore;
using testing::ThrowsFailure;

AutomaticRun Updated() {
  AutomaticRun run;
  run.time = {2027, 1, 4, 9, 0};
  run.network = L"CMCC-5G";
  run.end = AutomaticRunEnd::kUpdated;
  run.verified_addresses = 30;
  run.moved_names = 2;
  run.detail = L"github.com 400 ms → 7 ms";
  return run;
}

// Each kind of run reads back as it was written, field for field.
TEST(RunRecordTest, EveryKindOfRunReadsBackWhole) {
  AutomaticRun unknown_network = Updated();
  unknown_network.network.reset();
  AutomaticRun unchanged = Updated();
  unchanged.end = AutomaticRunEnd::kUnchanged;
  unchanged.moved_names = 0;
  unchanged.detail.clear();
  AutomaticRun warned = Updated();
  warned.warning = true;
  warned.detail = L"已更新，但 github.com 无法连接";
  AutomaticRun failed;
  failed.time = {2026, 12, 31, 23, 59};
  failed.network = L"";  // a network Windows names with nothing is not an unknown one
  failed.end = AutomaticRunEnd::kFailed;
  failed.detail = L"无法下载 hosts 列表=网络 a=b，hosts 文件未改动。";
  failed.failure_number = static_cast<long>(0x80072EE7);
  for (const AutomaticRun& run : {Updated(), unknown_network, unchanged, warned, failed}) {
    SCOPED_TRACE(::testing::PrintToString(RunRecordText(run)));
    EXPECT_EQ(ParseRunRecord(RunRecordText(run)), run);
  }
}

// A text with line breaks is kept on its line, so that it cannot add a field of its own.
TEST(RunRecordTest, LineBreaksInATextCannotForgeAField) {
  AutomaticRun run = Updated();
  run.network = L"Cafe\r\nend=failed";
  run.detail = L"one\nnumber=5\rtwo\tthree";
  const std::optional<AutomaticRun> read = ParseRunRecord(RunRecordText(run));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->end, AutomaticRunEnd::kUpdated);
  EXPECT_EQ(read->network, L"Cafe  end=failed");
  EXPECT_EQ(read->detail, L"one number=5 two three");
  EXPECT_EQ(read->failure_number, 0);
}

// A record this program did not write reads as none, never as a wrong run; keys of a later
// version are skipped.
TEST(RunRecordTest, ParseRefusesWhatItDidNotWrite) {
  const std::wstring good = L"time=2027-01-04 09:00\r\nend=updated\r\nverified=3";
  ASSERT_TRUE(ParseRunRecord(good).has_value());
  EXPECT_EQ(ParseRunRecord(good + L"\r\nsource=refresh")->verified_addresses, 3u);
  struct Case {
    const wchar_t* text;
    const char* why;
  };
  const Case refused[] = {
      {L"", "empty"},
      {L"end=updated", "no time"},
      {L"time=2027-01-04 09:00", "no end"},
      {L"time=2027-01-04 09:00\r\nend=rebooted", "an unknown end"},
      {L"time=2027-13-04 09:00\r\nend=updated", "month 13"},
      {L"time=2027-01-04 24:00\r\nend=updated", "hour 24"},
      {L"time=2027-01-04T09:00\r\nend=updated", "the scheduler's form of a time"},
      {L"time=2027-01-04 09:0x\r\nend=updated", "a letter in the time"},
      {L"time=2027-01-04 09:00\r\nend=updated\r\nverified=-1", "a negative count"},
      {L"time=2027-01-04 09:00\r\nend=updated\r\nverified=99999999999", "a count too large"},
      {L"time=2027-01-04 09:00\r\nend=updated\r\nwarning=yes", "a warning neither 0 nor 1"},
      {L"time=2027-01-04 09:00\r\nend=updated\r\ngarbage", "a line without '='"},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(ParseRunRecord(c.text), std::nullopt) << c.why;
  }
}

// The store holds the last run only; a store that fails reads as no record, and a write's
// failure reaches the caller.
TEST(RunRecordTest, TheStoreHoldsTheLastRun) {
  FakeRecordStore store;
  EXPECT_EQ(ReadLastAutomaticRun(store), std::nullopt);
  AutomaticRun first = Updated();
  WriteLastAutomaticRun(store, first);
  AutomaticRun second = Updated();
  second.time.day = 5;
  second.end = AutomaticRunEnd::kUnchanged;
  WriteLastAutomaticRun(store, second);
  EXPECT_EQ(ReadLastAutomaticRun(store), second);

  store.text = L"not a record";
  EXPECT_EQ(ReadLastAutomaticRun(store), std::nullopt);
  store.read_fails = true;
  EXPECT_EQ(ReadLastAutomaticRun(store), std::nullopt);
  store.write_fails = true;
  EXPECT_THAT([&] { WriteLastAutomaticRun(store, first); }, ThrowsFailure(5));
}

}  // namespace
}  // namespace hostwick
