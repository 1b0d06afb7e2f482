#pragma once

// The one way this program waits on a socket: on the event that the socket's network events
// set (WSAEventSelect), and on its stop, which sets an event of its own, so nothing is polled.

#include <winsock2.h>

#include <chrono>

#include "platform/scoped_handle_win.h"
#include "platform/stop.h"
#include "platform/wait_end.h"

namespace hostwick {

// A manual-reset event that a stop sets, for a wait that takes the stop among its handles;
// it is never reset, since a stop stays requested.
class StopEvent final : public StopWaker {
 public:
  StopEvent();

  // Whether the system made the event.
  bool IsValid() const { return event_.IsValid(); }
  HANDLE Get() const { return event_.Get(); }
  void Wake() override;

 private:
  ScopedHandle event_;
};

// Waits until `socket_event` is set, `deadline` passes or `stop` is requested, and says which;
// a stop wins. The caller resets the event (WSAEnumNetworkEvents) once woken by it. Throws
// Failure when the system can make no event for the stop or cannot wait.
WaitEnd WaitForSocketEvent(WSAEVENT socket_event, std::chrono::steady_clock::time_point deadline,
                           const StopToken& stop);

}  // namespace hostwick
