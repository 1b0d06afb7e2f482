#pragma once

#include <windows.h>

#include "platform/scoped_handle_win.h"

namespace hostwick {

struct FontTraits {
  using Handle = HFONT;
  static bool IsValid(HFONT font) { return font != nullptr; }
  static void Close(HFONT font) { ::DeleteObject(font); }
};

// Owns a font created with CreateFontIndirectW and deletes it when it goes.
using ScopedFont = ScopedGeneric<FontTraits>;

}  // namespace hostwick
