#include <windows.h>

#include <memory>
#include <vector>

#include "platform/failure.h"
#include "platform/record_store.h"
#include "platform/scoped_handle_win.h"
#include "platform/win32_error_win.h"
#include "platform/win32_platform.h"

namespace hostwick {
namespace {

// A REG_SZ value of a key under HKEY_LOCAL_MACHINE, in the 64-bit view.
class RegistryRecordStore final : public RecordStore {
 public:
  RegistryRecordStore(Text key, Text value) : key_(std::move(key)), value_(std::move(value)) {}

  std::optional<Text> Read() override {
    constexpr DWORD kFlags = RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY;
    DWORD size = 0;
    LSTATUS status = ::RegGetValueW(HKEY_LOCAL_MACHINE, key_.c_str(), value_.c_str(), kFlags,
                                    nullptr, nullptr, &size);
    // The value grows between the two calls only if a run writes it then: ask again.
    for (int attempt = 0; attempt < 3 && status == ERROR_SUCCESS; ++attempt) {
      std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1);
      size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
      status = ::RegGetValueW(HKEY_LOCAL_MACHINE, key_.c_str(), value_.c_str(), kFlags, nullptr,
                              buffer.data(), &size);
      if (status == ERROR_SUCCESS) return Text(buffer.data());
      if (status == ERROR_MORE_DATA) status = ERROR_SUCCESS;
    }
    if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
    throw Failure(status, "The record in the machine's registry could not be read.");
  }

  void Write(const Text& text) override {
    HKEY raw_key = nullptr;
    // The key inherits HKLM\SOFTWARE's permissions, which let only administrators and the
    // system write.
    LSTATUS status = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key_.c_str(), 0, nullptr,
                                       REG_OPTION_NON_VOLATILE,
                                       KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &raw_key,
                                       nullptr);
    if (status != ERROR_SUCCESS) {
      throw Failure(status, "The key of the record in the machine's registry could not be made.");
    }
    const ScopedRegistryKey key(raw_key);
    // One value set in one call: a reader sees the old record or the new one, never a mix.
    status = ::RegSetValueExW(key.Get(), value_.c_str(), 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS) {
      throw Failure(status, "The record in the machine's registry could not be written.");
    }
  }

 private:
  Text key_;
  Text value_;
};

}  // namespace

std::unique_ptr<RecordStore> MakeWin32RecordStore(Text key, Text value) {
  return std::make_unique<RegistryRecordStore>(std::move(key), std::move(value));
}

std::unique_ptr<RecordStore> MakeWin32AutomaticRunStore() {
  return MakeWin32RecordStore(L"SOFTWARE\\Hostwick", L"LastAutomaticRun");
}

}  // namespace hostwick
