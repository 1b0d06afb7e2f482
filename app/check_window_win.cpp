#include "app/check_window_win.h"

#include <algorithm>
#include <memory>

#include "app/base_window_win.h"
#include "app/dpi_win.h"
#include "app/scoped_font_win.h"

namespace hostwick {
namespace {

constexpr int kEditId = 1;
constexpr int kTableFontPoints = 10;
// The window's client area, in points: room for about 80 columns and 12 lines, the summary,
// the headers and the rows of a published list's names.
constexpr int kWidthPoints = 480;
constexpr int kHeightPoints = 200;

// A length in points (20 twips each) in pixels at `dpi`.
int Scaled(int points, UINT dpi) { return TwipsToPixels(points * 20, dpi); }

// The check's table in a window of its own. The window owns the object from WM_NCCREATE and
// deletes it once it has gone; until then the object's maker does.
class CheckWindow final : public BaseWindow<CheckWindow> {
 public:
  // `table` must outlive the creation of the window; `maker` holds the object until the window
  // takes it over.
  CheckWindow(const Text& table, UINT dpi, std::unique_ptr<CheckWindow>& maker)
      : table_(&table), dpi_(dpi), maker_(&maker) {}

 private:
  friend class BaseWindow<CheckWindow>;

  // Hands `message` to its handler below; what none handles goes to DefWindowProcW.
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);

  // WM_NCCREATE: the window takes the object over from its maker.
  void OnNcCreate();
  // WM_CREATE: makes the read-only edit that shows the table, in its font at the DPI; -1 (no
  // window) when the edit cannot be made.
  LRESULT OnCreate();
  // WM_SIZE: the edit fills the client area, `width` by `height` pixels.
  void OnSize(int width, int height);
  // WM_SETFOCUS: the focus goes on to the edit, so that the table can be selected at once.
  void OnSetFocus();
  // After WM_NCDESTROY: the object goes with its window.
  void OnFinalMessage() { delete this; }

  const Text* table_;  // only during creation
  UINT dpi_;
  std::unique_ptr<CheckWindow>* maker_;  // only until WM_NCCREATE
  ScopedFont font_;
};

LRESULT CheckWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE:
      OnNcCreate();
      break;
    case WM_CREATE:
      return OnCreate();
    case WM_SIZE:
      OnSize(LOWORD(lparam), HIWORD(lparam));
      return 0;
    case WM_SETFOCUS:
      OnSetFocus();
      return 0;
  }
  return DefWindowProcW(hwnd(), message, wparam, lparam);
}

void CheckWindow::OnNcCreate() {
  // From here on a failed creation still ends in WM_NCDESTROY, which deletes the object.
  maker_->release();
  maker_ = nullptr;
}

LRESULT CheckWindow::OnCreate() {
  HWND edit = CreateWindowExW(
      WS_EX_CLIENTEDGE, L"EDIT", table_->c_str(),
      WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
          ES_AUTOVSCROLL | ES_AUTOHSCROLL,
      0, 0, 0, 0, hwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), nullptr,
      nullptr);
  table_ = nullptr;
  if (!edit) return -1;
  LOGFONTW font{};
  font.lfHeight = -Scaled(kTableFontPoints, dpi_);
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  lstrcpynW(font.lfFaceName, kSimSunFace, LF_FACESIZE);
  font_ = ScopedFont(CreateFontIndirectW(&font));
  if (font_.IsValid()) {
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
  }
  return 0;
}

void CheckWindow::OnSize(int width, int height) {
  MoveWindow(GetDlgItem(hwnd(), kEditId), 0, 0, width, height, TRUE);
}

void CheckWindow::OnSetFocus() { SetFocus(GetDlgItem(hwnd(), kEditId)); }

}  // namespace

HWND ShowCheckWindow(HWND owner, const Text& title, const Text& table, UINT dpi) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!CheckWindow::RegisterWindowClass(instance, kCheckWindowClassName)) return nullptr;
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
  // Deleted here if the window never got as far as WM_NCCREATE; the window's after that.
  std::unique_ptr<CheckWindow> object;
  object = std::make_unique<CheckWindow>(table, dpi, object);
  HWND window = CreateWindowExW(0, kCheckWindowClassName, title.c_str(), kStyle, left, top,
                                width, height, owner, nullptr, instance, object.get());
  if (!window) return nullptr;
  ShowWindow(window, SW_SHOWNORMAL);
  return window;
}

}  // namespace hostwick
