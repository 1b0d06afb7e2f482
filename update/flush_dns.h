#pragma once

#include "platform/process_launcher.h"

namespace hostwick {

// Starts the DNS cache flush, minimised, without waiting for it.
void FlushDnsCache(ProcessLauncher& launcher);

}  // namespace hostwick
