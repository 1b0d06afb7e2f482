#include "platform/win32_error_win.h"

#include <wininet.h>

#include <iterator>
#include <string>

#include "platform/failure_numbers.h"

namespace hostwick {
namespace {

// The program's own numbers (platform/failure_list.h) must never be read as a code the
// system gave: each differs from every other, carries the bit Windows leaves to applications,
// which no system error code, WinINet code or HTTP status has, and is no HRESULT failure.
constexpr bool OwnNumbersDiffer() {
  for (size_t i = 0; i < std::size(kOwnFailureNumbers); ++i) {
    for (size_t j = i + 1; j < std::size(kOwnFailureNumbers); ++j) {
      if (kOwnFailureNumbers[i] == kOwnFailureNumbers[j]) return false;
    }
  }
  return true;
}
static_assert(OwnNumbersDiffer(), "two of the program's failure numbers are the same");
constexpr bool OwnNumbersAreApplications() {
  for (long number : kOwnFailureNumbers) {
    if (number <= 0 || (static_cast<unsigned long>(number) & APPLICATION_ERROR_MASK) == 0 ||
        (static_cast<unsigned long>(number) & ERROR_SEVERITY_ERROR) != 0) {
      return false;
    }
  }
  return true;
}
static_assert(OwnNumbersAreApplications(),
              "a failure number of the program's own lacks the application bit, or is negative");
// The system's codes the program passes on lie far below that bit; the highest of each kind:
static_assert(ERROR_API_UNAVAILABLE < APPLICATION_ERROR_MASK);  // Win32 (15841)
static_assert(HTTP_STATUS_LAST < APPLICATION_ERROR_MASK);       // HTTP
// The numbers that used to stand for two things at once stand for one each now.
static_assert(kInvalidArgument != ERROR_ACCESS_DENIED && kNoBackup != ERROR_FILE_NOT_FOUND &&
              kHostsFileChanged != ERROR_BUSY && kAnotherHostwickRuns != ERROR_BUSY &&
              kCancelled != ERROR_CANCELLED && kOutOfMemory != ERROR_NOT_ENOUGH_MEMORY &&
              kInternalError != ERROR_INTERNAL_ERROR && kAnswerTooLarge != ERROR_FILE_TOO_LARGE);

Text FormatSystemMessage(DWORD code) {
  // The system's own table only. The WinINet codes the program's client reports are worded by
  // the program (app/texts.h): wininet.dll is no longer loaded, and whether another library had
  // loaded it would otherwise decide which words a user reads.
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(flags, nullptr, code, 0,
                                        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  Text message;
  if (length != 0 && buffer) message.assign(buffer, length);
  if (buffer) ::LocalFree(buffer);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ')) {
    message.pop_back();
  }
  return message;
}

}  // namespace

Text SystemDescription(long code) { return FormatSystemMessage(static_cast<DWORD>(code)); }

Failure ErrorFailure(DWORD code, const char* note) { return Failure(static_cast<long>(code), note); }

Failure LastErrorFailure(const char* note) { return ErrorFailure(::GetLastError(), note); }

}  // namespace hostwick
