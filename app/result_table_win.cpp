#include "app/result_table_win.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "app/base_window_win.h"
#include "app/dpi_win.h"
#include "app/scoped_font_win.h"
#include "app/text_extent_win.h"
#include "app/texts.h"
#include "platform/scoped_handle_win.h"

namespace hostwick {
namespace {

// Lengths in points (20 twips each), in pixels at the window's DPI: the dialog layout's usual
// margin and button, and the room a list view leaves around a header's text.
constexpr int kMarginPoints = 7;
constexpr int kButtonHeightPoints = 17;
constexpr int kButtonMinWidthPoints = 56;
constexpr int kButtonPaddingPoints = 9;
constexpr int kHeaderPaddingPoints = 9;
constexpr int kScrollBarPoints = 13;
constexpr int kEdgePoints = 2;
// The narrowest the window is made, so that the summary has room for a sentence.
constexpr int kMinWidthPoints = 240;
// Rows the window is made tall enough for, at least and at most; more scroll.
constexpr int kMinRowsShown = 3;
constexpr int kMaxRowsShown = 16;

int Scaled(int points, UINT dpi) { return TwipsToPixels(points * 20, dpi); }

struct GlobalMemoryTraits {
  using Handle = HGLOBAL;
  static bool IsValid(HGLOBAL memory) { return memory != nullptr; }
  static void Close(HGLOBAL memory) { ::GlobalFree(memory); }
};
// Owns memory from GlobalAlloc until the clipboard takes it over.
using ScopedGlobalMemory = ScopedGeneric<GlobalMemoryTraits>;

// Closes the clipboard when it goes, once it has been opened.
class OpenedClipboard {
 public:
  explicit OpenedClipboard(HWND owner) : open_(OpenClipboard(owner) != FALSE) {}
  ~OpenedClipboard() {
    if (open_) CloseClipboard();
  }
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
  bool open() const { return open_; }

 private:
  bool open_;
};

// The table in a window of its own. The window owns the object from WM_NCCREATE and deletes it
// once it has gone; until then the object's maker does.
class TableWindow final : public BaseWindow<TableWindow> {
 public:
  // The object behind `window`, a window of this class of this process.
  static TableWindow* Of(HWND window) {
    return reinterpret_cast<TableWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  }

  // `maker` holds the object until the window takes it over.
  TableWindow(UINT dpi, std::unique_ptr<TableWindow>& maker) : dpi_(dpi), maker_(&maker) {}

  // Shows `table` with `buttons`, the window sized to it; `first` places it by its owner.
  void Show(const ResultTable& table, const ResultTableButtons& buttons, bool first);

 private:
  friend class BaseWindow<TableWindow>;

  // Hands `message` to its handler below; what none handles goes to DefWindowProcW.
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);

  // WM_NCCREATE: the window takes the object over from its maker.
  void OnNcCreate();
  // WM_CREATE: makes the summary, the list view and the buttons in the font at the DPI; -1 (no
  // window) when one cannot be made.
  LRESULT OnCreate();
  // WM_COMMAND: a button's click.
  void OnCommand(int id, int notification);
  // WM_NOTIFY from the list view: Ctrl+C copies the table.
  void OnNotify(const NMHDR& header);
  // WM_DPICHANGED: fonts and columns at `dpi`, and the `suggested` place and size.
  void OnDpiChanged(UINT dpi, const RECT& suggested);
  // After WM_NCDESTROY: the object goes with its window.
  void OnFinalMessage() { delete this; }

  HWND Control(int id) const { return GetDlgItem(hwnd(), id); }
  // Whether the button `id` is offered now (复制 always is).
  bool Offered(int id) const;
  // Sets the font at dpi_ on every control.
  void ApplyFonts();
  // The list view's columns and rows from table_.
  void FillList();
  // Each column as wide as its widest cell or its header, whichever is wider.
  void FitColumns();
  // The client area that shows the whole table, or as much of it as `work` allows.
  SIZE PreferredClientSize(const RECT& work) const;
  // Places the controls in a client area `width` by `height` pixels.
  void LayOut(int width, int height);
  // A button's width: its text's and a margin, at least the dialog layout's.
  int ButtonWidth(int id) const;
  // The summary's height when it wraps at `width`.
  int SummaryHeight(int width) const;
  // Puts the table as text on the clipboard.
  void Copy();

  UINT dpi_;
  std::unique_ptr<TableWindow>* maker_;  // only until WM_NCCREATE
  ResultTable table_;
  ResultTableButtons buttons_;
  ScopedFont font_;
};

LRESULT TableWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE:
      OnNcCreate();
      break;
    case WM_CREATE:
      return OnCreate();
    case WM_SIZE:
      LayOut(LOWORD(lparam), HIWORD(lparam));
      return 0;
    case WM_SETFOCUS:
      // The list first, so that Ctrl+C copies at once.
      SetFocus(Control(kTableListId));
      return 0;
    case WM_COMMAND:
      OnCommand(LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_NOTIFY:
      OnNotify(*reinterpret_cast<const NMHDR*>(lparam));
      return 0;
    case WM_DPICHANGED:
      OnDpiChanged(LOWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      return 0;
  }
  return DefWindowProcW(hwnd(), message, wparam, lparam);
}

void TableWindow::OnNcCreate() {
  // From here on a failed creation still ends in WM_NCDESTROY, which deletes the object.
  maker_->release();
  maker_ = nullptr;
}

LRESULT TableWindow::OnCreate() {
  const auto create = [&](const wchar_t* window_class, const wchar_t* text, DWORD style,
                          DWORD ex_style, int id) {
    return CreateWindowExW(ex_style, window_class, text, WS_CHILD | style, 0, 0, 0, 0, hwnd(),
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  };
  // Creation order is the tab order.
  HWND summary = create(L"STATIC", L"", WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, kTableSummaryId);
  HWND list = create(WC_LISTVIEWW, L"",
                     WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
                     WS_EX_CLIENTEDGE, kTableListId);
  HWND again = create(L"BUTTON", kCheckAgainButton, WS_TABSTOP | BS_PUSHBUTTON, 0,
                      kTableCheckAgainId);
  HWND update = create(L"BUTTON", kCheckUpdateButton, WS_TABSTOP | BS_PUSHBUTTON, 0,
                       kTableUpdateId);
  HWND copy = create(L"BUTTON", kCopyButton, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0,
                     kTableCopyId);
  if (!summary || !list || !again || !update || !copy) return -1;
  // Whole rows selected, and lines between the cells so that the eye follows a row across.
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES,
               LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  ApplyFonts();
  return 0;
}

bool TableWindow::Offered(int id) const {
  switch (id) {
    case kTableCheckAgainId:
      return buttons_.check_again.has_value();
    case kTableUpdateId:
      return buttons_.update.has_value();
    default:
      return true;
  }
}

void TableWindow::ApplyFonts() {
  const LOGFONTW message_font = MessageFontForDpi(dpi_);
  ScopedFont font(CreateFontIndirectW(&message_font));
  if (!font.IsValid()) return;
  for (int id : {kTableSummaryId, kTableListId, kTableCheckAgainId, kTableUpdateId, kTableCopyId}) {
    SendMessageW(Control(id), WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), TRUE);
  }
  // The old font goes only now that no control uses it any more.
  font_ = std::move(font);
}

void TableWindow::Show(const ResultTable& table, const ResultTableButtons& buttons, bool first) {
  table_ = table;
  buttons_ = buttons;
  SetWindowTextW(Control(kTableSummaryId), table_.summary.c_str());
  for (int id : {kTableCheckAgainId, kTableUpdateId}) {
    ShowWindow(Control(id), Offered(id) ? SW_SHOWNA : SW_HIDE);
  }
  FillList();

  // A little below and to the right of the owner's top left corner the first time, where it
  // stands after that; moved and shrunk as far as needed to lie inside the work area of the
  // owner's monitor (at 144 dpi a table of IPv6 addresses is most of a 1024-pixel screen).
  HWND owner = GetWindow(hwnd(), GW_OWNER);
  RECT anchor{};
  GetWindowRect(first && owner ? owner : hwnd(), &anchor);
  if (first) OffsetRect(&anchor, Scaled(24, dpi_), Scaled(24, dpi_));
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(owner ? owner : hwnd(), MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd(), GWL_STYLE));
  const SIZE frame = WindowSizeForClient(PreferredClientSize(work), style, 0, dpi_);
  const int width = std::min<int>(frame.cx, work.right - work.left);
  const int height = std::min<int>(frame.cy, work.bottom - work.top);
  const int left = std::clamp<int>(anchor.left, work.left, work.right - width);
  const int top = std::clamp<int>(anchor.top, work.top, work.bottom - height);
  SetWindowPos(hwnd(), HWND_TOP, left, top, width, height, SWP_NOACTIVATE);
  ShowWindow(hwnd(), SW_SHOWNORMAL);
  SetForegroundWindow(hwnd());
}

void TableWindow::FillList() {
  HWND list = Control(kTableListId);
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  while (SendMessageW(list, LVM_DELETECOLUMN, 0, 0)) {
  }
  for (std::size_t i = 0; i < table_.headers.size(); ++i) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_FMT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.pszText = table_.headers[i].data();
    column.iSubItem = static_cast<int>(i);
    SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
  for (std::size_t row = 0; row < table_.rows.size(); ++row) {
    std::vector<Text>& cells = table_.rows[row];
    for (std::size_t i = 0; i < cells.size() && i < table_.headers.size(); ++i) {
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = static_cast<int>(row);
      item.iSubItem = static_cast<int>(i);
      item.pszText = cells[i].data();
      SendMessageW(list, i == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, i == 0 ? 0 : row,
                   reinterpret_cast<LPARAM>(&item));
    }
  }
  FitColumns();
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

void TableWindow::FitColumns() {
  HWND list = Control(kTableListId);
  for (std::size_t i = 0; i < table_.headers.size(); ++i) {
    SendMessageW(list, LVM_SETCOLUMNWIDTH, i, LVSCW_AUTOSIZE);
    const auto cells = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, i, 0));
    const int header =
        static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0,
                                      reinterpret_cast<LPARAM>(table_.headers[i].c_str()))) +
        Scaled(kHeaderPaddingPoints, dpi_);
    SendMessageW(list, LVM_SETCOLUMNWIDTH, i, MAKELPARAM(std::max(cells, header), 0));
  }
}

int TableWindow::ButtonWidth(int id) const {
  HWND button = Control(id);
  wchar_t text[32] = {};
  GetWindowTextW(button, text, 32);
  return std::max(Scaled(kButtonMinWidthPoints, dpi_),
                  static_cast<int>(WrappedTextExtent(button, font_.Get(), text, 10000).cx) +
                      2 * Scaled(kButtonPaddingPoints, dpi_));
}

int TableWindow::SummaryHeight(int width) const {
  if (table_.summary.empty()) return 0;
  return WrappedTextExtent(hwnd(), font_.Get(), table_.summary, width).cy;
}

SIZE TableWindow::PreferredClientSize(const RECT& work) const {
  HWND list = Control(kTableListId);
  const int margin = Scaled(kMarginPoints, dpi_);
  int columns = 0;
  for (std::size_t i = 0; i < table_.headers.size(); ++i) {
    columns += static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, i, 0));
  }
  const int edges = 2 * Scaled(kEdgePoints, dpi_);
  const int scroll_bar = Scaled(kScrollBarPoints, dpi_);
  int buttons = 0;
  for (int id : {kTableCheckAgainId, kTableUpdateId, kTableCopyId}) {
    if (Offered(id)) buttons += ButtonWidth(id) + margin;
  }
  // The window's frame takes some of the work area's width too; a table wider than that
  // scrolls sideways, and the list then needs room for that scroll bar.
  const int widest = work.right - work.left - 2 * GetSystemMetrics(SM_CXSIZEFRAME) - 2 * margin;
  const int wanted = std::max({columns + edges + scroll_bar, buttons - margin,
                               Scaled(kMinWidthPoints, dpi_)});
  const int list_width = std::min(wanted, widest);

  // The header's height as the list view would lay it out.
  RECT bounds{0, 0, list_width, 10000};
  WINDOWPOS place{};
  HDLAYOUT layout{&bounds, &place};
  SendMessageW(reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0)), HDM_LAYOUT, 0,
               reinterpret_cast<LPARAM>(&layout));
  int row = 0;
  RECT item{};
  item.left = LVIR_BOUNDS;
  if (!table_.rows.empty() && SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item))) {
    row = item.bottom - item.top;
  }
  if (row <= 0) row = -MessageFontForDpi(dpi_).lfHeight + Scaled(4, dpi_);
  const int rows = std::clamp(static_cast<int>(table_.rows.size()), kMinRowsShown, kMaxRowsShown);
  const int list_height = place.cy + rows * row + edges + (wanted > widest ? scroll_bar : 0);
  const int summary = SummaryHeight(list_width);
  const int height = margin + (summary ? summary + margin : 0) + list_height + margin +
                     Scaled(kButtonHeightPoints, dpi_) + margin;
  return SIZE{list_width + 2 * margin, height};
}

void TableWindow::LayOut(int width, int height) {
  const int margin = Scaled(kMarginPoints, dpi_);
  const int button_height = Scaled(kButtonHeightPoints, dpi_);
  const int summary = SummaryHeight(width - 2 * margin);
  MoveWindow(Control(kTableSummaryId), margin, margin, width - 2 * margin, summary, TRUE);
  const int list_top = margin + (summary ? summary + margin : 0);
  const int buttons_top = height - margin - button_height;
  MoveWindow(Control(kTableListId), margin, list_top, width - 2 * margin,
             std::max(0, buttons_top - margin - list_top), TRUE);
  // The buttons from the right: 复制 last, as the eye ends there.
  int right = width - margin;
  for (int id : {kTableCopyId, kTableUpdateId, kTableCheckAgainId}) {
    if (!Offered(id)) continue;
    const int button_width = ButtonWidth(id);
    MoveWindow(Control(id), right - button_width, buttons_top, button_width, button_height, TRUE);
    right -= button_width + margin;
  }
}

void TableWindow::OnCommand(int id, int notification) {
  if (notification != BN_CLICKED) return;
  if (id == IDCANCEL) {
    DestroyWindow(hwnd());
    return;
  }
  HWND owner = GetWindow(hwnd(), GW_OWNER);
  if (id == kTableCopyId) {
    Copy();
  } else if (id == kTableCheckAgainId && buttons_.check_again) {
    PostMessageW(owner, buttons_.check_again->message, buttons_.check_again->wparam, 0);
  } else if (id == kTableUpdateId && buttons_.update) {
    PostMessageW(owner, buttons_.update->message, buttons_.update->wparam, 0);
    // The owner's label says how the update went; this table no longer holds.
    DestroyWindow(hwnd());
  }
}

void TableWindow::OnNotify(const NMHDR& header) {
  if (header.idFrom != kTableListId || header.code != LVN_KEYDOWN) return;
  const auto& key = reinterpret_cast<const NMLVKEYDOWN&>(header);
  if (key.wVKey == 'C' && GetKeyState(VK_CONTROL) < 0) Copy();
}

void TableWindow::OnDpiChanged(UINT dpi, const RECT& suggested) {
  dpi_ = dpi;
  ApplyFonts();
  FitColumns();
  SetWindowPos(hwnd(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TableWindow::Copy() {
  if (!CopyTextToClipboard(hwnd(), ResultTableText(table_))) MessageBeep(MB_ICONWARNING);
}

}  // namespace

bool CopyTextToClipboard(HWND owner, const Text& text) {
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  ScopedGlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
  if (!memory.IsValid()) return false;
  void* chars = GlobalLock(memory.Get());
  if (!chars) return false;
  std::memcpy(chars, text.c_str(), bytes);
  GlobalUnlock(memory.Get());
  OpenedClipboard clipboard(owner);
  if (!clipboard.open() || !EmptyClipboard()) return false;
  if (!SetClipboardData(CF_UNICODETEXT, memory.Get())) return false;
  // The clipboard owns the memory now.
  memory.Take();
  return true;
}

HWND ShowResultTable(HWND owner, const Text& title, const ResultTable& table,
                     const ResultTableButtons& buttons, UINT dpi) {
  // The owner's table of that title, if it has one open, shows the new table.
  HWND window = nullptr;
  while ((window = FindWindowExW(nullptr, window, kResultTableWindowClassName, title.c_str()))) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (GetWindow(window, GW_OWNER) == owner && process == GetCurrentProcessId()) {
      TableWindow::Of(window)->Show(table, buttons, false);
      return window;
    }
  }
  INITCOMMONCONTROLSEX list_views{sizeof(list_views), ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&list_views);
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!TableWindow::RegisterWindowClass(instance, kResultTableWindowClassName)) return nullptr;
  constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW & ~WS_MAXIMIZEBOX;
  // Deleted here if the window never got as far as WM_NCCREATE; the window's after that.
  std::unique_ptr<TableWindow> object;
  object = std::make_unique<TableWindow>(dpi, object);
  TableWindow* shown = object.get();
  window = CreateWindowExW(0, kResultTableWindowClassName, title.c_str(), kStyle, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, instance,
                           shown);
  if (!window) return nullptr;
  shown->Show(table, buttons, true);
  return window;
}

}  // namespace hostwick
