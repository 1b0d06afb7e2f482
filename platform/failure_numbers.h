#pragma once

// The program's own failure numbers: those it reports for a failure that no system call gave
// a code for. They are listed, with what each means, in platform/failure_list.h.

namespace hostwick {

// kName for each entry of the list.
#define HOSTWICK_FAILURE(name, number) inline constexpr long k##name = number;
#include "platform/failure_list.h"
#undef HOSTWICK_FAILURE

// Every number of the list, for the checks that they differ from each other and from the
// system's.
inline constexpr long kOwnFailureNumbers[] = {
#define HOSTWICK_FAILURE(name, number) k##name,
#include "platform/failure_list.h"
#undef HOSTWICK_FAILURE
};

}  // namespace hostwick
