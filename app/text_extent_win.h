#pragma once

#include <windows.h>

#include "platform/text.h"

namespace hostwick {

// The size `text` takes in `font` when it wraps at `width` pixels as a static control with
// SS_LEFT and SS_NOPREFIX wraps it, measured on `window`'s screen; zero when it cannot be.
SIZE WrappedTextExtent(HWND window, HFONT font, const Text& text, int width);

}  // namespace hostwick
