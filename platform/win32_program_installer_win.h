#pragma once

#include <windows.h>

#include <vector>

#include "platform/text.h"

namespace hostwick {

// Throws Failure unless a file's or folder's security (its `owner` and access list `dacl`)
// lets nobody but SYSTEM, Administrators, TrustedInstaller and the SIDs in `also_trusted`
// change it.
void CheckOnlyAdministratorsMayChange(PSID owner, PACL dacl,
                                      const std::vector<Text>& also_trusted);

}  // namespace hostwick
