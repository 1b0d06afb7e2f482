#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/failure.h"
#include "platform/win32_platform.h"
#include "testing/failure_matchers.h"

namespace hostwick {
namespace {

using testing::ThrowsFailure;

// A key of its own under HKLM\SOFTWARE for each test, deleted with what it holds afterwards.
class RecordStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    key_ = L"SOFTWARE\\HostwickRecordTest" + std::to_wstring(GetCurrentProcessId());
  }
  void TearDown() override {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, key_.c_str());
  }

  // The value as the registry holds it, read past the store.
  std::optional<std::wstring> Raw(HKEY root, const std::wstring& key, const wchar_t* value) {
    wchar_t buffer[512] = {};
    DWORD size = sizeof(buffer);
    if (RegGetValueW(root, key.c_str(), value, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
        ERROR_SUCCESS) {
      return std::nullopt;
    }
    return std::wstring(buffer);
  }

  std::wstring key_;
};

// Nothing written reads as none; each write replaces the whole text, whatever its length, and
// the key is made by the first one.
TEST_F(RecordStoreTest, ReadsBackTheLastTextWritten) {
  const auto store = MakeWin32RecordStore(key_, L"Last");
  EXPECT_EQ(store->Read(), std::nullopt);
  store->Write(L"time=2027-01-04 09:00\r\nend=updated\r\nnetwork=网络一");
  EXPECT_EQ(store->Read(), L"time=2027-01-04 09:00\r\nend=updated\r\nnetwork=网络一");
  EXPECT_EQ(Raw(HKEY_LOCAL_MACHINE, key_, L"Last"),
            L"time=2027-01-04 09:00\r\nend=updated\r\nnetwork=网络一");
  // Longer than the first read's guess of any buffer, then shorter again.
  const std::wstring long_text(20000, L'x');
  store->Write(long_text);
  EXPECT_EQ(store->Read(), long_text);
  store->Write(L"");
  EXPECT_EQ(store->Read(), L"");
}

// A value of another type is not a record: reading it fails rather than return its bytes.
TEST_F(RecordStoreTest, AValueOfAnotherTypeIsAFailure) {
  const DWORD number = 7;
  ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, key_.c_str(), L"Last", REG_DWORD, &number,
                            sizeof(number)),
            ERROR_SUCCESS);
  EXPECT_THAT([&] { MakeWin32RecordStore(key_, L"Last")->Read(); },
              ThrowsFailure(ERROR_UNSUPPORTED_TYPE));
}

// The automatic runs' record is the machine's, under HKLM\SOFTWARE\Hostwick, which only
// administrators can write: never the user's own hive, which the user's unelevated programs can.
TEST(AutomaticRunStoreTest, IsAValueOfTheMachinesHostwickKey) {
  const std::wstring key = L"SOFTWARE\\Hostwick";
  const auto store = MakeWin32AutomaticRunStore();
  const std::optional<Text> before = store->Read();
  store->Write(L"time=2027-01-04 09:00\r\nend=failed");
  wchar_t buffer[256] = {};
  DWORD size = sizeof(buffer);
  EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"LastAutomaticRun", RRF_RT_REG_SZ,
                         nullptr, buffer, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(buffer), L"time=2027-01-04 09:00\r\nend=failed");
  size = sizeof(buffer);
  EXPECT_NE(RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"LastAutomaticRun", RRF_RT_ANY,
                         nullptr, buffer, &size),
            ERROR_SUCCESS);
  // The prefix is shared with other tests: what was there before is put back.
  if (before) {
    store->Write(*before);
  } else {
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"LastAutomaticRun");
  }
}

}  // namespace
}  // namespace hostwick
