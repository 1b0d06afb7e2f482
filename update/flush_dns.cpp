/*
 * Runs the fixed flush command through the caller's launcher.
 */
#include "update/flush_dns.h"

#include "hosts/constants.h"

namespace hostwick {

void FlushDnsCache(ProcessLauncher& launcher) {
  // The constant is a view, so Text copies it.
  launcher.LaunchCommandLine(Text(FlushDnsCommand), ShowMode::kMinimized);
}

}  // namespace hostwick
