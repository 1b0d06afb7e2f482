#include "net/socket_wait_win.h"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "platform/failure.h"
#include "platform/scoped_handle_win.h"

namespace hostwick {

StopEvent::StopEvent() : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

void StopEvent::Wake() { ::SetEvent(event_.Get()); }

WaitEnd WaitForSocketEvent(WSAEVENT socket_event, std::chrono::steady_clock::time_point deadline,
                           const StopToken& stop) {
  const auto stop_event = std::make_shared<StopEvent>();
  if (!stop_event->IsValid()) {
    throw Failure(static_cast<long>(::GetLastError()), "No event could be made for a wait.");
  }
  const StopListener listener(stop, stop_event);
  for (;;) {
    if (stop.StopRequested()) return WaitEnd::kStopped;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return WaitEnd::kTimeUp;
    // Rounded up, so that a wait never ends just before its deadline and spins; a deadline far
    // away is waited for a day at a time.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    const auto wait = static_cast<DWORD>(std::min<long long>(left.count(), 24LL * 3600 * 1000));
    const HANDLE events[] = {socket_event, stop_event->Get()};
    const DWORD woke = ::WaitForMultipleObjects(2, events, FALSE, wait);
    if (woke == WAIT_OBJECT_0) return WaitEnd::kReady;
    // The stop's event, or the time: the loop's top says which.
    if (woke == WAIT_OBJECT_0 + 1 || woke == WAIT_TIMEOUT) continue;
    throw Failure(static_cast<long>(::GetLastError()), "A wait on a socket failed.");
  }
}

}  // namespace hostwick
