#pragma once

// Turning Win32 and WinINet error codes into Failures that a person can read.

#include <windows.h>

#include "platform/failure.h"
#include "platform/text.h"

namespace hostwick {

// Win32's ERROR_REPARSE_POINT_ENCOUNTERED, which not every SDK defines: a file that is a link
// where only a plain file will do.
inline constexpr long kReparsePointEncountered = 4395;

// The system's description of `code`, ending in a full stop, or the bare number where the
// system has none (as for WinINet's codes); never empty.
Text ErrorDescription(DWORD code);

// The system's own words for `code`, in the user's language, as FormatMessageW gives them from
// the system's table, without their line break; empty when it has none.
// An HRESULT is passed as the long it is stored in.
Text SystemDescription(long code);

// A Failure carrying `code` and `context` followed by the code's description.
Failure ErrorFailure(DWORD code, TextView context);

// A Failure carrying GetLastError() and `context` followed by its description.
Failure LastErrorFailure(TextView context);

}  // namespace hostwick
