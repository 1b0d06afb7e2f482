#include "app/main_window_win.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/check_window_win.h"
#include "app/dpi_win.h"
#include "app/form1_layout.h"
#include "app/open_search_page.h"
#include "app/proof_texts.h"
#include "app/shown_block.h"
#include "app/status_text.h"
#include "app/texts.h"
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

// The update's view on its own thread: hands each write to the window's thread, in order, and
// runs the write of the hosts file so that closing the window waits for it.
class PostingView final : public UpdateView {
 public:
  PostingView(const BackgroundAction::Context& context, UpdateView& window)
      : context_(context), window_(window) {}

  void ShowStep(UpdateStep step, const Text& detail) override {
    context_.Post([&window = window_, step, detail] { window.ShowStep(step, detail); });
  }
  void SetWorkingCopy(const Text& text) override {
    context_.Post([&window = window_, text] { window.SetWorkingCopy(text); });
  }
  void ShowOutcome(const CommandOutcome& outcome) override {
    context_.Post([&window = window_, outcome] { window.ShowOutcome(outcome); });
  }
  void ShowCheck(std::span<const CheckRow> rows, bool through_proxy) override {
    context_.Post([&window = window_, copy = std::vector<CheckRow>(rows.begin(), rows.end()),
                   through_proxy] { window.ShowCheck(copy, through_proxy); });
  }
  bool RunToEnd(const std::function<void()>& write) override { return context_.RunToEnd(write); }

 private:
  const BackgroundAction::Context& context_;
  UpdateView& window_;
};

// Shows the wait cursor for as long as it lives.
class ScopedWaitCursor {
 public:
  ScopedWaitCursor() : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
  ~ScopedWaitCursor() { SetCursor(previous_); }
  ScopedWaitCursor(const ScopedWaitCursor&) = delete;
  ScopedWaitCursor& operator=(const ScopedWaitCursor&) = delete;

 private:
  HCURSOR previous_;
};

bool RegisterWindowClass(HINSTANCE instance, WNDPROC window_proc) {
  WNDCLASSEXW window_class{};
  if (GetClassInfoExW(instance, kClassName, &window_class)) return true;
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  window_class.lpszClassName = kClassName;
  window_class.hIcon = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(IDI_HOSTWICK), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                 GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  window_class.hIconSm = static_cast<HICON>(LoadImageW(
      instance, MAKEINTRESOURCEW(IDI_HOSTWICK), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
      GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  return RegisterClassExW(&window_class) != 0;
}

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
    : services_(services), failure_report_(failure_report) {}

MainWindow::~MainWindow() {
  if (hwnd()) DestroyWindow(hwnd());
}

bool MainWindow::Create(HINSTANCE instance) {
  if (!RegisterWindowClass(instance, &MainWindow::WindowProc)) return false;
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
  }
  return nullptr;
}

bool MainWindow::PreTranslateMessage(MSG& message) {
  return hwnd() && IsDialogMessageW(hwnd(), &message);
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
  if (!ShowCheckWindow(hwnd(), Text(kCheckWindowTitle), CheckTableText(rows, through_proxy), dpi_)) {
    throw Failure(static_cast<long>(GetLastError()), "The check's window cannot be created.");
  }
}

void MainWindow::SetWorkingCopy(const Text& text) {
  // Only shown: the update goes on with its own copy of the list, whatever the box holds.
  SetWindowTextW(list_box_, ShownBlock(text).c_str());
  UpdateWindow(list_box_);
}

void MainWindow::ShowOutcome(const CommandOutcome& outcome) {
  const OutcomeMessage message = OutcomeMessageOf(outcome);
  SetStatus(message.text, message.warning);
}

void MainWindow::SetStatus(const Text& text, bool warning) {
  // The colour first: the label paints itself as its text changes.
  status_is_warning_ = warning;
  SetWindowTextW(status_label_, text.c_str());
  InvalidateRect(status_label_, nullptr, TRUE);
  UpdateWindow(status_label_);
}

LRESULT MainWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate();
    case WM_COMMAND:
      OnCommand(LOWORD(wparam), HIWORD(wparam));
      return 0;
    case kBackgroundPostedMessage:
      OnBackgroundPosted();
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
      ShowDailyUpdateState();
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
  background_.emplace(hwnd(), kBackgroundPostedMessage);
  if (!CreateControls()) return -1;
  AddSystemMenuItems(hwnd());
  LayOut(dpi_);
  SizeAndCentre();
  return 0;
}

void MainWindow::OnBackgroundPosted() {
  // A failure of the work is retried by starting the work again.
  RunAction([this] { background_->RunPosted(); }, [this] { RetryInBackground(); });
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
  ShowDailyUpdateState();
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
    SetFocus(last_focus_ ? last_focus_ : update_button_);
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
  if (background_) background_->Detach();
  PostQuitMessage(exit_code_);
}

void MainWindow::OnNcDestroy() {
  update_button_ = list_box_ = status_label_ = search_button_ = last_focus_ = nullptr;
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
  if (!update_button_ || !list_box_ || !status_label_ || !search_button_) return false;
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

  for (HWND control : {update_button_, list_box_, search_button_}) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(new_message_font.Get()), TRUE);
  }
  SendMessageW(status_label_, WM_SETFONT, reinterpret_cast<WPARAM>(new_status_font.Get()), TRUE);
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
    RunAction([this] { StartInBackground(HostsCommand::kUpdate); });
  } else if (id == kCommand2Id) {
    RunAction([this] { OpenSearchPage(services_.hosts.launcher); });
  }
}

void MainWindow::StartInBackground(HostsCommand command) {
  // One update or check at a time: a click that arrives while one runs is not kept for later.
  if (updating()) return;
  // The update runs on its own thread and only posts what touches the window. Closing the
  // window drops what it posts later and cancels the download; a write of the hosts file under
  // way is waited for (PostingView::RunToEnd).
  const bool started = background_->Start(
      [this, command, services = services_](const BackgroundAction::Context& context) {
        PostingView view(context, *this);
        try {
          RunHostsCommand(command, services, view, context.stop());
        } catch (...) {
          // The window shows what it showed before the update, as it does after any failure.
          context.Post([this, error = std::current_exception()] {
            ShowStatusBeforeUpdate();
            std::rethrow_exception(error);
          });
        }
      },
      [this] { EndUpdate(); });
  if (!started) return;
  last_background_command_ = command;
  status_before_update_ = WindowText(status_label_);
  warning_before_update_ = status_is_warning_;
  EnableWindow(update_button_, FALSE);
  if (PointerIsOverWindow()) SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
}

void MainWindow::EndUpdate() {
  EnableWindow(update_button_, TRUE);
  if (PointerIsOverWindow()) SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  if (retry_when_ended_) {
    retry_when_ended_ = false;
    StartInBackground(last_background_command_);
  }
}

void MainWindow::RetryInBackground() {
  // The failed work's last tasks (its end among them) may already wait behind the failure,
  // with no message left to run them.
  background_->RunPosted();
  if (updating()) {
    retry_when_ended_ = true;
  } else {
    StartInBackground(last_background_command_);
  }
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

void MainWindow::OnSystemMenuItem(SystemMenuAction action) {
  switch (action) {
    case SystemMenuAction::kRestore:
      RunCommand(HostsCommand::kRestore);
      return;
    case SystemMenuAction::kRemoveBlock:
      RunCommand(HostsCommand::kRemoveBlock);
      return;
    case SystemMenuAction::kDailyUpdate:
      ToggleDailyUpdateItem();
      return;
    case SystemMenuAction::kCheck:
      // Probing takes up to a few seconds: off the window's thread, like the update.
      RunAction([this] { StartInBackground(HostsCommand::kCheck); });
      return;
  }
}

void MainWindow::RunCommand(HostsCommand command) {
  // A greyed item can still arrive as a WM_SYSCOMMAND sent by another program.
  if (updating()) return;
  RunAction([this, command] {
    // Quick, but the window does not answer meanwhile: the pointer says so.
    ScopedWaitCursor wait_cursor;
    RunHostsCommand(command, services_, *this);
  });
}

void MainWindow::ToggleDailyUpdateItem() {
  // A copy of a megabyte or two and a few calls to the Task Scheduler's service: short, and
  // done here, under the wait cursor.
  RunAction([this] {
    ScopedWaitCursor wait_cursor;
    SetStatus(DailyUpdateSwitchedText(ToggleDailyUpdate(services_.daily)));
  });
  // After a failure the window is gone.
  if (hwnd()) ShowDailyUpdateState();
}

void MainWindow::ShowDailyUpdateState() {
  DailyUpdateState state;
  try {
    state = ReadDailyUpdate(services_.daily);
  } catch (...) {
    // Shown as off: a click then tries to turn it on, and reports why it cannot.
    state = DailyUpdateState();
  }
  SetSystemMenuItem(hwnd(), SystemMenuAction::kDailyUpdate, DailyUpdateMenuText(state), state.on);
}

void MainWindow::OnDpiChanged(UINT dpi, const RECT& suggested) {
  LayOut(dpi);
  SetWindowPos(hwnd(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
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

void MainWindow::RunAction(const std::function<void()>& action,
                           const std::function<void()>& retry) noexcept {
  // No exception may leave the window procedure. Should even copying the failure throw, the
  // program ends through std::terminate, which is still no silent carrying on.
  const auto failure_of = [](const std::function<void()>& step) -> std::optional<Failure> {
    try {
      step();
    } catch (...) {
      return CurrentFailure();
    }
    return std::nullopt;
  };
  std::optional<Failure> failure = failure_of(action);
  while (failure) {
    // 重试 runs the same action again in this process: no new start, no new UAC prompt.
    if (failure_report_.Show(hwnd(), *failure, /*offer_retry=*/hwnd() != nullptr) !=
        ReportChoice::kRetry) {
      exit_code_ = kFailureExitCode;
      DestroyWindow(hwnd());
      return;
    }
    failure = failure_of(retry ? retry : action);
  }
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
