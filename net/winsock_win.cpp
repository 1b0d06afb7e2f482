#include <winsock2.h>

#include <mutex>

#include "net/scoped_socket_win.h"
#include "platform/win32_error_win.h"

namespace hostwick {

void EnsureWinsock() {
  static std::once_flag started;
  static int error = 0;
  std::call_once(started, [] {
    WSADATA data;
    error = ::WSAStartup(MAKEWORD(2, 2), &data);
  });
  if (error != 0) throw ErrorFailure(static_cast<DWORD>(error), "Winsock could not be started.");
}

}  // namespace hostwick
