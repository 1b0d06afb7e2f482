#pragma once

#include <windows.h>

#include "platform/text.h"

namespace hostwick {

// The window class of the check's table, by which the tests find it.
inline constexpr wchar_t kCheckWindowClassName[] = L"HostwickCheckTable";

// Shows `table` in a small window of its own, owned by `owner` (it closes with it), in a
// read-only multi-line edit from which any part can be selected and copied, in a font whose
// ASCII letters all have one width so that the columns line up, at `dpi`. Returns the window,
// or null when it cannot be made.
HWND ShowCheckWindow(HWND owner, const Text& title, const Text& table, UINT dpi);

}  // namespace hostwick
