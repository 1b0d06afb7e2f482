/*
 * Answers DPI questions through user32's per-DPI functions where the running Windows has them, and
 * through system-wide calls where it does not. Each such function is looked up once, on the first
 * call that needs it, and kept in a function-local static. A failed lookup or a failed call leads
 * to the fallback.
 */
#include "app/dpi_win.h"

namespace hostwick {
namespace {

// Null when user32 lacks the function, so callers test the result first. The casts check nothing:
// `Function` must match the export's signature.
template <typename Function>
Function User32Function(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (!user32) return nullptr;
  // GetProcAddress returns a generic pointer; the signature is the documented one.
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

UINT SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // Never zero, so MessageFontForDpi can divide by it.
  return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

}  // namespace

UINT DpiForWindow(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto get_dpi_for_window =
      User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
  if (get_dpi_for_window) {
    // Zero means failure, such as for an invalid window handle.
    if (const UINT dpi = get_dpi_for_window(window)) return dpi;
  }
  return SystemDpi();
}

// A twip is 1/1440 inch: 180 twips at 144 DPI are 180 * 144 / 1440 = 18 pixels.
int TwipsToPixels(int twips, UINT dpi) { return MulDiv(twips, static_cast<int>(dpi), 1440); }

SIZE WindowSizeForClient(SIZE client, DWORD style, DWORD ex_style, UINT dpi) {
  using AdjustFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjust_for_dpi = User32Function<AdjustFunction>("AdjustWindowRectExForDpi");
  RECT rect{0, 0, client.cx, client.cy};
  if (!adjust_for_dpi || !adjust_for_dpi(&rect, style, FALSE, ex_style, dpi)) {
    AdjustWindowRectEx(&rect, style, FALSE, ex_style);
  }
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

LOGFONTW MessageFontForDpi(UINT dpi) {
  using ParametersFunction = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);
  static const auto parameters_for_dpi =
      User32Function<ParametersFunction>("SystemParametersInfoForDpi");
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  if (parameters_for_dpi &&
      parameters_for_dpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, dpi)) {
    return metrics.lfMessageFont;
  }
  // Without the per-DPI query the metrics come at the system's DPI; Windows 8.1's per-monitor
  // DPI can differ from it, so the height is scaled.
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  LOGFONTW font = metrics.lfMessageFont;
  const UINT system_dpi = SystemDpi();
  // A negative lfHeight keeps its sign: -12 at 96 DPI becomes -18 at 144.
  font.lfHeight = MulDiv(font.lfHeight, static_cast<int>(dpi), static_cast<int>(system_dpi));
  return font;
}

}  // namespace hostwick
