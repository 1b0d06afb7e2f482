#include "app/main_window_win.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "app/dpi_win.h"
#include "app/failure_text.h"
#include "app/form1_layout.h"
#include "app/open_search_page.h"
#include "app/proof_texts.h"
#include "app/result_table_win.h"
#include "app/shown_block.h"
#include "app/status_text.h"
#include "app/text_extent_win.h"
#include "app/texts.h"
#include "app/wait_cursor_win.h"
#include "app/window_text_win.h"
#include "hosts/constants.h"
#include "platform/failure.h"
#include "resources/resource_ids.h"

namespace hostwick {
namespace {

constexpr const wchar_t* kClassName = kMainWindowClassName;
constexpr COLORREF kTipColour = RGB(0, 128, 0);
// An update that wrote the file but could not prove every address says so in dark orange: not
// the success's green, and not a failure's report.
constexpr COLORREF kWarningColour = RGB(192, 80, 0);

// Sent to itself once shown, so that asking the Task Scheduler does not delay the first paint.
constexpr UINT kReadDailyUpdateMessage = WM_APP + 2;

// A sizable tool window: narrow caption with a close button only, a border to drag, and no
// taskbar button.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW;

// Sent to the window when its background work has posted something.
constexpr UINT kBackgroundPostedMessage = WM_APP + 1;

// "正在下载：" and the host being asked.
Text DownloadingFrom(const Text& host) { return kDownloadingPrefix + host; }

void Place(HWND control, const TwipsRect& twips, UINT dpi) {
  SetWindowPos(control, nullptr, TwipsToPixels(twips.left, dpi), TwipsToPixels(twips.top, dpi),
               TwipsToPixels(twips.width, dpi), TwipsToPixels(twips.height, dpi),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

HFONT CreateTipFont(UINT dpi) {
  LOGFONTW font{};
  font.lfHeight = -MulDiv(kTipFontCentipoints, static_cast<int>(dpi), 72 * 100);
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = GB2312_CHARSET;
  static_assert(sizeof(kSimSunFace) <= sizeof(font.lfFaceName));
  lstrcpynW(font.lfFaceName, kSimSunFace, LF_FACESIZE);
  return CreateFontIndirectW(&font);
}

}  // namespace

MainWindow::MainWindow(const AppServices& services, FailureReport& failure_report)
    : services_(services),
      actions_(services_, failure_report, *this, *this),
      daily_item_(services_.daily) {}

MainWindow::~MainWindow() {
  if (hwnd()) DestroyWindow(hwnd());
}

bool MainWindow::Create(HINSTANCE instance) {
  if (!RegisterWindowClass(instance, kClassName, IDI_HOSTWICK)) return false;
  // WindowProc learns `this` from the creation parameter at WM_NCCREATE (app/base_window_win.h).
  CreateWindowExW(kExStyle, kClassName, kForm1Caption, kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this);
  return hwnd() != nullptr;
}

void MainWindow::Show(int show) {
  ShowWindow(hwnd(), show);
  UpdateWindow(hwnd());
  SetFocus(update_button_);
  PostMessageW(hwnd(), kReadDailyUpdateMessage, 0, 0);
}

HWND MainWindow::control(ControlId id) const {
  switch (id) {
    case kCommand1Id:
      return update_button_;
    case kText1Id:
      return list_box_;
    case kTipId:
      return status_label_;
    case kCommand2Id:
      return search_button_;
    case kShowChangesId:
      return changes_button_;
    case kCheckButtonId:
    case kRestoreButtonId:
    case kDailyCheckBoxId:
    case kDailyStateId:
      return feature_row_.control(static_cast<FeatureRow::ControlId>(id));
  }
  return nullptr;
}

bool MainWindow::PreTranslateMessage(MSG& message) {
  if (!hwnd()) return false;
  // The tables' windows this one owns walk their controls with Tab, and close on Esc, too.
  HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  if (root && root != hwnd() && GetWindow(root, GW_OWNER) == hwnd()) {
    return IsDialogMessageW(root, &message);
  }
  return IsDialogMessageW(hwnd(), &message);
}

void MainWindow::ShowStep(UpdateStep step, const Text& detail) {
  // The download names the address it asks and the proof how many it checks; the other steps
  // are quick, and the label shows again what it showed before the update.
  if (step == UpdateStep::kProve) {
    SetStatus(ProvingText(detail));
  } else if (step == UpdateStep::kDownload && !detail.empty()) {
    SetStatus(DownloadingFrom(detail));
  } else {
    ShowStatusBeforeUpdate();
  }
}

void MainWindow::ShowStatusBeforeUpdate() {
  SetStatus(status_before_update_, warning_before_update_);
}

void MainWindow::ShowCheck(std::span<const CheckRow> rows, bool through_proxy) {
  // The check changes nothing, so the label goes back to what it said before.
  ShowStatusBeforeUpdate();
  // The table's buttons ask this window as its menu item and Command1 do.
  ResultTableButtons buttons{OwnerCommand{WM_SYSCOMMAND, SystemMenuId(SystemMenuAction::kCheck)},
                             std::nullopt};
  if (CheckFoundWork(rows)) {
    buttons.update = OwnerCommand{WM_COMMAND, MAKEWPARAM(kCommand1Id, BN_CLICKED)};
  }
  if (!ShowResultTable(hwnd(), Text(kCheckWindowTitle),
                       CheckTable(rows, CheckTableFor::kWindow, through_proxy), buttons, dpi_)) {
    throw Failure(static_cast<long>(GetLastError()), "The check's window cannot be created.");
  }
}

void MainWindow::ShowChanges() {
  ResultTable table = ChangeTable(last_changes_);
  table.summary = last_changes_.empty() ? Text(kNothingChanged)
                                        : DecimalText(last_changes_.size()) + kMovedAfter;
  if (!ShowResultTable(hwnd(), Text(kChangesWindowTitle), table, {}, dpi_)) {
    throw Failure(static_cast<long>(GetLastError()), "The changes' window cannot be created.");
  }
}

void MainWindow::SetWorkingCopy(const Text& text) {
  // Only shown: the update goes on with its own copy of the list, whatever the box holds.
  SetWindowTextW(list_box_, ShownBlock(text).c_str());
  UpdateWindow(list_box_);
}

void MainWindow::ShowOutcome(const CommandOutcome& outcome) {
  // A restore or a removal undoes what the update's moves were: they are no longer to be seen.
  last_changes_ = outcome.changes;
  ShowWindow(changes_button_, last_changes_.empty() ? SW_HIDE : SW_SHOWNA);
  const OutcomeMessage message = OutcomeMessageOf(outcome);
  SetStatus(message.text, message.warning);
}

void MainWindow::SetStatus(const Text& text, bool warning) {
  // The colour first: the label paints itself as its text changes.
  status_is_warning_ = warning;
  SetWindowTextW(status_label_, text.c_str());
  FitStatus();
  InvalidateRect(status_label_, nullptr, TRUE);
  UpdateWindow(status_label_);
}

void MainWindow::FitStatus() {
  RECT label{};
  GetWindowRect(status_label_, &label);
  MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&label), 2);
  const int width = label.right - label.left;
  const int height =
      std::max(TwipsToPixels(kTipTwips.height, dpi_),
               static_cast<int>(WrappedTextExtent(status_label_, status_font_.Get(),
                                                  WindowText(status_label_), width).cy));
  SetWindowPos(status_label_, nullptr, 0, 0, width, height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  int bottom = label.top + height;
  // Its own style, not IsWindowVisible: the window itself may not show yet.
  if (GetWindowLongPtrW(changes_button_, GWL_STYLE) & WS_VISIBLE) {
    const int top = bottom + TwipsToPixels(kShowChangesGapTwips, dpi_);
    SetWindowPos(changes_button_, nullptr, label.left, top,
                 TwipsToPixels(kShowChangesTwips.width, dpi_),
                 TwipsToPixels(kShowChangesTwips.height, dpi_), SWP_NOZORDER | SWP_NOACTIVATE);
    bottom = top + TwipsToPixels(kShowChangesTwips.height, dpi_);
  }
  // The row of the features keeps its distance under whatever is lowest now.
  feature_row_.MoveTo(bottom + TwipsToPixels(kFeatureRowTopTwips - kTipTwips.top - kTipTwips.height,
                                             dpi_),
                      dpi_);
  // The form's own margin under the label and the row, under whatever is lowest now.
  const int wanted = std::max(
      TwipsToPixels(kForm1ClientHeightTwips, dpi_),
      bottom + TwipsToPixels(kForm1ClientHeightTwips - kTipTwips.top - kTipTwips.height, dpi_));
  // The controls that moved leave their old places to the window's background.
  InvalidateRect(hwnd(), nullptr, TRUE);
  RECT client{};
  GetClientRect(hwnd(), &client);
  if (client.bottom >= wanted) return;
  const SIZE outer = WindowSizeForClient(SIZE{client.right, wanted}, kStyle, kExStyle, dpi_);
  SetWindowPos(hwnd(), nullptr, 0, 0, outer.cx, outer.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT MainWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate();
    case WM_COMMAND:
      OnCommand(LOWORD(wparam), HIWORD(wparam));
      return 0;
    case kBackgroundPostedMessage:
      actions_.OnPosted();
      return 0;
    case WM_SETCURSOR:
      if (OnSetCursor(LOWORD(lparam))) return TRUE;
      break;
    case WM_INITMENUPOPUP:
      // The high word says the menu is the system menu.
      OnInitMenuPopup(HIWORD(lparam) != 0);
      break;
    case WM_SYSCOMMAND:
      if (OnSysCommand(wparam)) return 0;
      break;
    case kReadDailyUpdateMessage:
      daily_item_.ShowState(hwnd(), feature_row_);
      UpdateFeatureRow();
      return 0;
    case WM_CTLCOLORSTATIC:
      return OnCtlColorStatic(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    case WM_DPICHANGED:
      OnDpiChanged(LOWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      return 0;
    case WM_ACTIVATE:
      OnActivate(LOWORD(wparam), HIWORD(wparam) != 0);
      return 0;
    case WM_NEXTDLGCTL:
      OnNextDlgCtl(wparam, LOWORD(lparam) != 0);
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_NCDESTROY:
      OnNcDestroy();
      break;
  }
  return DefWindowProcW(hwnd(), message, wparam, lparam);
}

LRESULT MainWindow::OnCreate() {
  dpi_ = DpiForWindow(hwnd());
  actions_.Attach(hwnd(), kBackgroundPostedMessage);
  if (!CreateControls()) return -1;
  AddSystemMenuItems(hwnd());
  LayOut(dpi_);
  SizeAndCentre();
  return 0;
}

bool MainWindow::OnSetCursor(UINT hit_test) {
  // The window works, and still answers: the pointer says both.
  if (!updating() || hit_test != HTCLIENT) return false;
  SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
  return true;
}

void MainWindow::OnInitMenuPopup(bool system_menu) {
  if (!system_menu) return;
  UpdateSystemMenuItems();
  daily_item_.ShowState(hwnd(), feature_row_);
}

bool MainWindow::OnSysCommand(WPARAM command) {
  const SystemMenuItem* item = FindSystemMenuItem(command);
  if (!item) return false;
  OnSystemMenuItem(item->action);
  return true;
}

void MainWindow::OnActivate(UINT state, bool minimised) {
  if (state == WA_INACTIVE) {
    HWND focus = GetFocus();
    if (focus && IsChild(hwnd(), focus)) last_focus_ = focus;
  } else if (!minimised) {
    // Another program may have changed the hosts file or its backup meanwhile.
    UpdateFeatureRow();
    SetFocus(last_focus_ && IsWindowEnabled(last_focus_) ? last_focus_ : update_button_);
  }
}

void MainWindow::OnNextDlgCtl(WPARAM which, bool which_is_control) {
  // A multi-line edit box asks its parent for the next control when Tab is pressed in it;
  // dialogs answer this themselves, an ordinary window has to.
  HWND next = which_is_control ? reinterpret_cast<HWND>(which)
                               : GetNextDlgTabItem(hwnd(), GetFocus(), which != 0);
  if (next) SetFocus(next);
}

void MainWindow::OnDestroy() {
  // A download under way is cancelled and never waited for; a write of the hosts file under
  // way is waited for, as it must not be cut off.
  actions_.Detach();
  PostQuitMessage(actions_.exit_code());
}

void MainWindow::OnNcDestroy() {
  update_button_ = list_box_ = status_label_ = search_button_ = changes_button_ = last_focus_ =
      nullptr;
  feature_row_.Forget();
}

bool MainWindow::CreateControls() {
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd(), GWLP_HINSTANCE));
  auto create = [&](const wchar_t* window_class, const wchar_t* text, DWORD style, DWORD ex_style,
                    ControlId id) {
    return CreateWindowExW(ex_style, window_class, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                           hwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                           nullptr);
  };
  // Creation order is the tab order.
  update_button_ = create(L"BUTTON", kCommand1Caption, WS_TABSTOP | BS_PUSHBUTTON, 0, kCommand1Id);
  list_box_ = create(L"EDIT", L"",
                  WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                  WS_EX_CLIENTEDGE, kText1Id);
  status_label_ = create(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, 0, kTipId);
  search_button_ = create(L"BUTTON", kCommand2Caption, WS_TABSTOP | BS_PUSHBUTTON, 0, kCommand2Id);
  // Hidden until an update has moved names.
  changes_button_ = create(L"BUTTON", kShowChangesText, WS_TABSTOP | BS_PUSHBUTTON, 0,
                           kShowChangesId);
  if (changes_button_) ShowWindow(changes_button_, SW_HIDE);
  if (!update_button_ || !list_box_ || !status_label_ || !search_button_ || !changes_button_) {
    return false;
  }
  if (!feature_row_.Create(hwnd(), instance)) return false;
  // The default limit of 30000 characters would cut what the user types or pastes.
  SendMessageW(list_box_, EM_SETLIMITTEXT, 0, 0);
  return true;
}

void MainWindow::LayOut(UINT dpi) {
  dpi_ = dpi;
  const LOGFONTW message_font = MessageFontForDpi(dpi);
  ScopedFont new_message_font(CreateFontIndirectW(&message_font));
  ScopedFont new_status_font(CreateTipFont(dpi));

  Place(update_button_, kCommand1Twips, dpi);
  Place(list_box_, kText1Twips, dpi);
  Place(status_label_, kTipTwips, dpi);
  Place(search_button_, kCommand2Twips, dpi);

  for (HWND control : {update_button_, list_box_, search_button_, changes_button_}) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(new_message_font.Get()), TRUE);
  }
  SendMessageW(status_label_, WM_SETFONT, reinterpret_cast<WPARAM>(new_status_font.Get()), TRUE);
  feature_row_.LayOut(dpi, new_message_font.Get());
  // The old fonts go only now that no control uses them any more.
  message_font_ = std::move(new_message_font);
  status_font_ = std::move(new_status_font);
}

void MainWindow::SizeAndCentre() {
  const SIZE client{TwipsToPixels(kForm1ClientWidthTwips, dpi_),
                    TwipsToPixels(kForm1ClientHeightTwips, dpi_)};
  const SIZE outer = WindowSizeForClient(client, kStyle, kExStyle, dpi_);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(hwnd(), MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  SetWindowPos(hwnd(), nullptr, work.left + (work.right - work.left - outer.cx) / 2,
               work.top + (work.bottom - work.top - outer.cy) / 2, outer.cx, outer.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::OnCommand(int id, int notification) {
  if (notification != BN_CLICKED) return;
  if (id == kCommand1Id) {
    actions_.Start(HostsCommand::kUpdate);
  } else if (id == kCommand2Id) {
    actions_.Run([this] { OpenSearchPage(services_.hosts.launcher); });
  } else if (id == kShowChangesId) {
    actions_.Run([this] { ShowChanges(); });
  } else if (const std::optional<SystemMenuAction> action = FeatureRow::ActionOf(id)) {
    OnSystemMenuItem(*action);
  }
}

void MainWindow::OnRunStarted() {
  status_before_update_ = WindowText(status_label_);
  warning_before_update_ = status_is_warning_;
  EnableWindow(update_button_, FALSE);
  UpdateFeatureRow();
  if (PointerIsOverWindow()) SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
}

void MainWindow::OnRunEnded() {
  EnableWindow(update_button_, TRUE);
  UpdateFeatureRow();
  if (PointerIsOverWindow()) SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

void MainWindow::OnRunFailed() {
  // The window shows what it showed before the update, as it does after any failure.
  ShowStatusBeforeUpdate();
}

bool MainWindow::PointerIsOverWindow() const {
  POINT point;
  if (!GetCursorPos(&point)) return false;
  HWND under = WindowFromPoint(point);
  return under && (under == hwnd() || IsChild(hwnd(), under));
}

void MainWindow::UpdateSystemMenuItems() {
  // While an update runs, nothing else may change the file under it.
  const HostsCommandState state =
      updating() ? HostsCommandState{} : ReadHostsCommandState(services_.hosts);
  EnableSystemMenuItem(hwnd(), SystemMenuAction::kRestore, state.can_restore);
  EnableSystemMenuItem(hwnd(), SystemMenuAction::kRemoveBlock, state.can_remove);
  EnableSystemMenuItem(hwnd(), SystemMenuAction::kCheck, !updating());
}

void MainWindow::UpdateFeatureRow() {
  const HostsCommandState state =
      updating() ? HostsCommandState{} : ReadHostsCommandState(services_.hosts);
  feature_row_.Enable(SystemMenuAction::kRestore, state.can_restore);
  feature_row_.Enable(SystemMenuAction::kCheck, !updating());
}

void MainWindow::OnSystemMenuItem(SystemMenuAction action) {
  switch (action) {
    case SystemMenuAction::kRestore:
      RunCommand(HostsCommand::kRestore);
      return;
    case SystemMenuAction::kRemoveBlock:
      RunCommand(HostsCommand::kRemoveBlock);
      return;
    case SystemMenuAction::kDailyUpdate:
      actions_.Run([this] { SetStatus(daily_item_.Toggle()); });
      // Unless the window was closed while a report was up.
      if (hwnd()) daily_item_.ShowState(hwnd(), feature_row_);
      return;
    case SystemMenuAction::kCheck:
      // Probing takes up to a few seconds: off the window's thread, like the update.
      actions_.Start(HostsCommand::kCheck);
      return;
  }
}

void MainWindow::RunCommand(HostsCommand command) {
  // A greyed item can still arrive as a WM_SYSCOMMAND sent by another program.
  if (updating()) return;
  actions_.Run([this, command] {
    // Quick, but the window does not answer meanwhile: the pointer says so.
    const ScopedWaitCursor wait_cursor;
    try {
      RunHostsCommand(command, services_, *this);
    } catch (const Failure& failure) {
      // Nothing to act on (the item was greyed, but another program can send it): said in the
      // label as information, not reported as a failure.
      const std::optional<Text> nothing = NothingToDoText(failure);
      if (!nothing) throw;
      SetStatus(*nothing);
    }
  });
  // The restore makes a new backup and the removal may take the last block: the row follows.
  if (hwnd()) UpdateFeatureRow();
}

void MainWindow::OnDpiChanged(UINT dpi, const RECT& suggested) {
  LayOut(dpi);
  SetWindowPos(hwnd(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // The label's lines wrap anew in the font at the new DPI.
  FitStatus();
}

LRESULT MainWindow::OnCtlColorStatic(HDC dc, HWND control) {
  if (control != status_label_) {
    return DefWindowProcW(hwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                          reinterpret_cast<LPARAM>(control));
  }
  // The label draws on the window's own background.
  SetTextColor(dc, status_is_warning_ ? kWarningColour : kTipColour);
  SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

int RunMessageLoop(MainWindow& window) {
  MSG message{};
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(message.wParam);
    if (got == -1) return kFailureExitCode;
    if (window.PreTranslateMessage(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace hostwick
