#pragma once

// Turning Win32 and WinINet error codes into Failures that a person can read.

#include <windows.h>

#include "platform/failure.h"
#include "platform/text.h"

namespace hostwick {

// Win32's ERROR_REPARSE_POINT_ENCOUNTERED, which not every SDK defines: a file that is a link
// where only a plain file will do.
inline constexpr long kReparsePointEncountered = 4395;

// The system's own words for `code`, in the user's language, as FormatMessageW gives them from
// the system's table, without their line break; empty when it has none.
// An HRESULT is passed as the long it is stored in.
Text SystemDescription(long code);

// A Failure carrying `code` and `note` (a string literal). The system's words for the code are
// looked up only when a report shows them (SystemDescription), never here.
Failure ErrorFailure(DWORD code, const char* note);

// A Failure carrying GetLastError() and `note`.
Failure LastErrorFailure(const char* note);

}  // namespace hostwick
