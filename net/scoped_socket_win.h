#pragma once

// Move-only owners of Winsock's handles, beside the others of platform/scoped_handle_win.h; a
// header of their own, so that only the code that uses sockets includes <winsock2.h>, which
// must come before <windows.h>.

#include <winsock2.h>

#include "platform/scoped_handle_win.h"

namespace hostwick {

struct SocketTraits {
  using Handle = SOCKET;
  // A value-initialised SOCKET is 0, which Winsock never hands out, as is INVALID_SOCKET.
  static bool IsValid(SOCKET socket) { return socket != 0 && socket != INVALID_SOCKET; }
  static void Close(SOCKET socket) { ::closesocket(socket); }
};

// Owns one Winsock socket.
using ScopedSocket = ScopedGeneric<SocketTraits>;

struct WsaEventTraits {
  using Handle = WSAEVENT;
  static bool IsValid(WSAEVENT event) { return event != WSA_INVALID_EVENT; }
  static void Close(WSAEVENT event) { ::WSACloseEvent(event); }
};

// Owns one event of WSACreateEvent.
using ScopedWsaEvent = ScopedGeneric<WsaEventTraits>;

// Makes sure Winsock 2.2 is started in this process before the first socket; it stays started
// until the process ends. Throws Failure when the system has no Winsock 2.2.
void EnsureWinsock();

}  // namespace hostwick
