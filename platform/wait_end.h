#pragma once

namespace hostwick {

// How a wait for something ended: what it waited for came, its time ran out, or it was asked
// to stop. It stands alone so that a wait on a socket or an event needs nothing of the owner
// of background work.
enum class WaitEnd { kReady, kTimeUp, kStopped };

}  // namespace hostwick
