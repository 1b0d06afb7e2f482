#pragma once

#include "platform/text.h"

namespace hostwick {

// Returns the SID, as a string, of the user this process's token runs as; throws Failure when
// it cannot be read.
Text ProcessUserSid();

}  // namespace hostwick
