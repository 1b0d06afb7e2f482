/*
 * Reads which user the process runs as and what the local clock says. The SID is reached through
 * the process's token: the token is opened, its user record copied out, and the SID in that record
 * turned into text. The session object holds no state, so each call asks the system again.
 */
#include <windows.h>

#include <sddl.h>

#include <memory>
#include <vector>

#include "platform/failure.h"
#include "platform/process_user_win.h"
#include "platform/scoped_handle_win.h"
#include "platform/user_session.h"
#include "platform/win32_error_win.h"
#include "platform/win32_platform.h"

namespace hostwick {

Text ProcessUserSid() {
  HANDLE raw_token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw_token)) {
    throw LastErrorFailure("The program's user could not be read");
  }
  ScopedHandle token(raw_token);
  // The first query passes no buffer and is expected to fail; it only fills in the size. If that
  // stays 0, the second query still gets a valid buffer and its failure is the one reported.
  DWORD size = 0;
  ::GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size ? size : sizeof(TOKEN_USER));
  if (!::GetTokenInformation(token.Get(), TokenUser, buffer.data(),
                             static_cast<DWORD>(buffer.size()), &size)) {
    throw LastErrorFailure("The program's user could not be read");
  }
  wchar_t* text = nullptr;
  // User.Sid points into buffer, which must therefore outlive this call.
  if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
    throw LastErrorFailure("The program's user could not be read");
  }
  // The converted string has to be released with LocalFree; the result is copied from it before
  // owner goes out of scope.
  const ScopedLocalMemory owner(text);
  return Text(text);
}

namespace {

class Win32UserSession final : public UserSession {
 public:
  Text UserSid() override { return ProcessUserSid(); }

  LocalTime Now() override {
    SYSTEMTIME time{};
    ::GetLocalTime(&time);
    return {time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute};
  }
};

}  // namespace

std::unique_ptr<UserSession> MakeWin32UserSession() {
  return std::make_unique<Win32UserSession>();
}

}  // namespace hostwick
