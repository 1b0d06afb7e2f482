#include "app/base_window_win.h"

namespace hostwick {

bool RegisterWindowClassOnce(HINSTANCE instance, const wchar_t* name, WNDPROC procedure,
                             WORD icon_id) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  if (GetClassInfoExW(instance, name, &window_class)) return true;
  window_class = WNDCLASSEXW{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  window_class.lpszClassName = name;
  if (icon_id != 0) {
    const auto icon = [&](int width_metric, int height_metric) {
      return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(icon_id), IMAGE_ICON,
                                           GetSystemMetrics(width_metric),
                                           GetSystemMetrics(height_metric), LR_DEFAULTCOLOR));
    };
    window_class.hIcon = icon(SM_CXICON, SM_CYICON);
    window_class.hIconSm = icon(SM_CXSMICON, SM_CYSMICON);
  }
  return RegisterClassExW(&window_class) != 0;
}

}  // namespace hostwick
