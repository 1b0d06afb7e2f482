#pragma once

#include "platform/failure.h"

namespace hostwick {

// The failure that the exception being handled stands for: a Failure as it is, anything else
// with a number and a description of its own. Call it only inside a catch block.
Failure CurrentFailure();

}  // namespace hostwick
