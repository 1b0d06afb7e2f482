#pragma once

// DPI queries that work from Windows 7 on. The per-monitor functions exist only from
// Windows 10 1607, so they are looked up at run time instead of being imported.

#include <windows.h>

namespace hostwick {

// The DPI that `window` is drawn at: its monitor's under per-monitor awareness, else the system's.
UINT DpiForWindow(HWND window);

// Converts a length in twips to pixels at `dpi`, rounding as MulDiv does.
int TwipsToPixels(int twips, UINT dpi);

// The outer size of a window with `style` and `ex_style` whose client area is `client` at `dpi`.
SIZE WindowSizeForClient(SIZE client, DWORD style, DWORD ex_style, UINT dpi);

// The system's message font as it should be at `dpi`.
LOGFONTW MessageFontForDpi(UINT dpi);

}  // namespace hostwick
