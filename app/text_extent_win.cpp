#include "app/text_extent_win.h"

#include <algorithm>

namespace hostwick {

SIZE WrappedTextExtent(HWND window, HFONT font, const Text& text, int width) {
  RECT rect{0, 0, std::max(width, 1), 0};
  HDC dc = GetDC(window);
  if (!dc) return SIZE{};
  HGDIOBJ previous = SelectObject(dc, font);
  // The flags a static control of that style draws with.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect,
            DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace hostwick
