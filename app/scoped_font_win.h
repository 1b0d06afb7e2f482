#pragma once

#include <windows.h>

#include "platform/scoped_handle_win.h"

namespace hostwick {

// SimSun by its Chinese name, the face the label and the check's table ask for: its letters and
// digits are all of one width, and a Chinese character takes two of them, so columns line up.
inline constexpr wchar_t kSimSunFace[] = L"宋体";

struct FontTraits {
  using Handle = HFONT;
  static bool IsValid(HFONT font) { return font != nullptr; }
  static void Close(HFONT font) { ::DeleteObject(font); }
};

// Owns a font created with CreateFontIndirectW and deletes it when it goes.
using ScopedFont = ScopedGeneric<FontTraits>;

}  // namespace hostwick
