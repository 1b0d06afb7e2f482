#include "app/check_window_win.h"

#include <algorithm>
#include <memory>

#include "app/dpi_win.h"
#include "app/scoped_font_win.h"

namespace hostwick {
namespace {

constexpr int kEditId = 1;
// "宋体": SimSun's letters and digits are all of one width, so the table's columns line up.
constexpr wchar_t kTableFontFace[] = L"宋体";
constexpr int kTableFontPoints = 10;
// The window's client area, in points: room for about 80 columns and 12 lines, the summary,
// the headers and the rows of a published list's names.
constexpr int kWidthPoints = 480;
constexpr int kHeightPoints = 200;

// What the window owns, kept in its GWLP_USERDATA from WM_NCCREATE to WM_NCDESTROY.
struct CheckWindowState {
  const Text* table = nullptr;  // only during creation
  UINT dpi = USER_DEFAULT_SCREEN_DPI;
  ScopedFont font;
};

// A length in points (20 twips each) in pixels at `dpi`.
int Scaled(int points, UINT dpi) { return TwipsToPixels(points * 20, dpi); }

LRESULT CALLBACK CheckWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = reinterpret_cast<CheckWindowState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE: {
      // The window takes the state over from its maker.
      auto* holder = static_cast<std::unique_ptr<CheckWindowState>*>(
          reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(holder->release()));
      break;
    }
    case WM_CREATE: {
      HWND edit = CreateWindowExW(
          WS_EX_CLIENTEDGE, L"EDIT", state->table->c_str(),
          WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
              ES_AUTOVSCROLL | ES_AUTOHSCROLL,
          0, 0, 0, 0, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), nullptr,
          nullptr);
      if (!edit) return -1;
      LOGFONTW font{};
      font.lfHeight = -Scaled(kTableFontPoints, state->dpi);
      font.lfCharSet = DEFAULT_CHARSET;
      font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
      lstrcpynW(font.lfFaceName, kTableFontFace, LF_FACESIZE);
      state->font = ScopedFont(CreateFontIndirectW(&font));
      if (state->font.IsValid()) {
        SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(state->font.Get()), FALSE);
      }
      return 0;
    }
    case WM_SIZE:
      MoveWindow(GetDlgItem(hwnd, kEditId), 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
      return 0;
    case WM_SETFOCUS:
      SetFocus(GetDlgItem(hwnd, kEditId));
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      delete state;
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

HWND ShowCheckWindow(HWND owner, const Text& title, const Text& table, UINT dpi) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  if (!GetClassInfoExW(instance, kCheckWindowClassName, &window_class)) {
    window_class = WNDCLASSEXW{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = CheckWindowProc;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    window_class.lpszClassName = kCheckWindowClassName;
    if (!RegisterClassExW(&window_class)) return nullptr;
  }
  constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW & ~WS_MAXIMIZEBOX;
  const SIZE frame = WindowSizeForClient(
      SIZE{Scaled(kWidthPoints, dpi), Scaled(kHeightPoints, dpi)}, kStyle, 0, dpi);
  // Owned by the window that asked, a little below and to the right of its top left corner,
  // and moved and shrunk as far as needed to lie inside the work area of the owner's monitor
  // (at 144 dpi the table's width is most of a 1024-pixel screen).
  RECT below{};
  GetWindowRect(owner, &below);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  const int width = std::min<int>(frame.cx, work.right - work.left);
  const int height = std::min<int>(frame.cy, work.bottom - work.top);
  const int left = std::clamp<int>(below.left + Scaled(24, dpi), work.left, work.right - width);
  const int top = std::clamp<int>(below.top + Scaled(24, dpi), work.top, work.bottom - height);
  // Goes to the window at WM_NCCREATE, and is deleted here if it never got that far.
  auto state = std::make_unique<CheckWindowState>();
  state->table = &table;
  state->dpi = dpi;
  HWND window = CreateWindowExW(0, kCheckWindowClassName, title.c_str(), kStyle, left, top,
                                width, height, owner, nullptr, instance, &state);
  if (!window) return nullptr;
  auto* taken = reinterpret_cast<CheckWindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (taken) taken->table = nullptr;
  ShowWindow(window, SW_SHOWNORMAL);
  return window;
}

}  // namespace hostwick
