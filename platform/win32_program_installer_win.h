#pragma once

#include <windows.h>

#include <vector>

#include "platform/text.h"

namespace hostwick {

// Throws Failure unless the security of `path` (its owner and access list) lets nobody but
// SYSTEM, Administrators, TrustedInstaller and the SIDs in `also_trusted` change it.
void CheckOnlyAdministratorsMayChange(PSID owner, PACL dacl, const Text& path,
                                      const std::vector<Text>& also_trusted);

}  // namespace hostwick
