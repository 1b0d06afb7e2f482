#pragma once

#include "platform/failure.h"

namespace hostwick {

// Win32's ERROR_NOT_ENOUGH_MEMORY, reported for std::bad_alloc.
inline constexpr long kOutOfMemory = 8;
// Win32's ERROR_INTERNAL_ERROR, reported for an exception that is not a Failure.
inline constexpr long kInternalError = 1359;

// The failure that the exception being handled stands for: a Failure as it is, anything else
// with a number and a description of its own. Call it only inside a catch block.
Failure CurrentFailure();

}  // namespace hostwick
