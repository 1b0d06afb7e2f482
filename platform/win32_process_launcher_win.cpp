#include <windows.h>

#include <exdisp.h>
#include <oleauto.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shobjidl.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/failure.h"
#include "platform/scoped_com_win.h"
#include "platform/scoped_handle_win.h"
#include "platform/win32_error_win.h"
#include "platform/win32_platform.h"

namespace hostwick {
namespace {

// A command line split into its program's full path in the system directory and the rest.
struct SystemCommand {
  Text folder;  // the system directory, where the program starts
  Text application;
  Text arguments;
  // The program's full path, quoted, then the arguments: what the program sees as its line.
  Text line() const {
    Text whole = L"\"" + application + L"\"";
    if (!arguments.empty()) whole += L" " + arguments;
    return whole;
  }
};

SystemCommand ResolveInSystemDirectory(const Text& commandLine) {
  size_t name_end = commandLine.find(L' ');
  if (name_end == Text::npos) name_end = commandLine.size();
  const Text program = commandLine.substr(0, name_end);
  if (program.empty() || program.find_first_of(L"\\/:\"") != Text::npos) {
    throw Failure(kInvalidArgument,
                  "The command line does not begin with the name of a program of the system folder.");
  }
  wchar_t folder[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    throw LastErrorFailure("The system folder could not be found");
  }
  SystemCommand command;
  command.folder.assign(folder, length);
  command.application = command.folder + L"\\" + program;
  if (name_end < commandLine.size()) command.arguments = commandLine.substr(name_end + 1);
  return command;
}

// The environment a started program gets: the system's own folders and nothing of the user's.
// The environment this program was given comes from HKCU\Environment, which any program of the
// user can set; a PATH or PATHEXT from there would choose which file runs as "ipconfig" in a
// command interpreter, or which DLLs a program finds. The variables are in the order Windows
// keeps them, sorted without regard to case.
std::vector<wchar_t> SystemEnvironment(const Text& system_folder) {
  wchar_t windows[MAX_PATH];
  const UINT length = ::GetSystemWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    throw LastErrorFailure("The Windows folder could not be found");
  }
  const Text windows_folder(windows, length);
  std::vector<wchar_t> block;
  for (const Text& variable : {L"PATH=" + system_folder, L"SystemRoot=" + windows_folder,
                               L"windir=" + windows_folder}) {
    block.insert(block.end(), variable.begin(), variable.end());
    block.push_back(L'\0');
  }
  block.push_back(L'\0');
  return block;
}

WORD ShowCommandOf(ShowMode show) {
  return show == ShowMode::kMinimized ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
}

bool IsElevated() {
  HANDLE raw_token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw_token)) return false;
  ScopedHandle token(raw_token);
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  if (!::GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof(elevation), &size)) {
    return false;
  }
  return elevation.TokenIsElevated != 0;
}

// The desktop's own shell object, which starts programs as the user that runs Explorer; null
// when there is no such desktop (no Explorer, or a shell that does not offer it).
void GetDesktopShellDispatch(ScopedComPtr<IShellDispatch2>& shell) {
  ScopedComPtr<IShellWindows> windows;
  if (FAILED(::CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER,
                                IID_IShellWindows, windows.Receive())) ||
      !windows.Get()) {
    return;
  }
  VARIANT empty;
  ::VariantInit(&empty);
  long desktop_window = 0;
  ScopedComPtr<IDispatch> desktop;
  // S_FALSE also "succeeds", with no window found.
  if (windows->FindWindowSW(&empty, &empty, SWC_DESKTOP, &desktop_window, SWFO_NEEDDISPATCH,
                            desktop.ReceiveTyped()) != S_OK ||
      !desktop.Get()) {
    return;
  }
  ScopedComPtr<IServiceProvider> services;
  if (FAILED(desktop->QueryInterface(IID_IServiceProvider, services.Receive())) ||
      !services.Get()) {
    return;
  }
  ScopedComPtr<IShellBrowser> browser;
  if (FAILED(services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.Receive())) ||
      !browser.Get()) {
    return;
  }
  ScopedComPtr<IShellView> view;
  if (FAILED(browser->QueryActiveShellView(view.ReceiveTyped())) || !view.Get()) return;
  ScopedComPtr<IDispatch> background;
  if (FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.Receive())) ||
      !background.Get()) {
    return;
  }
  ScopedComPtr<IShellFolderViewDual> folder_view;
  if (FAILED(background->QueryInterface(IID_IShellFolderViewDual, folder_view.Receive())) ||
      !folder_view.Get()) {
    return;
  }
  ScopedComPtr<IDispatch> application;
  if (FAILED(folder_view->get_Application(application.ReceiveTyped())) || !application.Get()) {
    return;
  }
  application->QueryInterface(IID_IShellDispatch2, shell.Receive());
}

// Starts `command` through the desktop's shell; returns false when that route is unavailable.
// The shell gives the program the desktop user's own environment: ShellExecute takes none, and
// there is nothing of this program's to keep out, as it runs with that user's rights anyway.
bool LaunchThroughDesktopShell(const SystemCommand& command, ShowMode show) {
  ScopedComInitializer com;
  if (!com.Usable()) return false;
  ScopedComPtr<IShellDispatch2> shell;
  GetDesktopShellDispatch(shell);
  if (!shell.Get()) return false;

  ScopedBstr file(command.application);
  ScopedBstr arguments_text(command.arguments);
  VARIANT arguments;
  ::VariantInit(&arguments);
  arguments.vt = VT_BSTR;
  arguments.bstrVal = arguments_text.Get();
  ScopedBstr folder_text(command.folder);
  VARIANT folder;
  ::VariantInit(&folder);
  folder.vt = VT_BSTR;
  folder.bstrVal = folder_text.Get();
  VARIANT empty;
  ::VariantInit(&empty);
  VARIANT show_command;
  ::VariantInit(&show_command);
  show_command.vt = VT_I4;
  show_command.lVal = ShowCommandOf(show);
  const HRESULT hr = shell->ShellExecute(file.Get(), arguments, folder, empty, show_command);
  if (FAILED(hr)) {
    throw Failure(hr, "The desktop could not start the program.");
  }
  return true;
}

class Win32ProcessLauncher final : public ProcessLauncher {
 public:
  void LaunchCommandLine(const Text& commandLine, ShowMode show) override {
    // The full path, as the application and in the line, keeps Windows from searching the
    // current and the program's own folder first, where a planted copy would win; the system
    // folder as the working folder and an environment of the system's own keep what the
    // program itself looks for (DLLs, other programs) in the system folder too.
    const SystemCommand command = ResolveInSystemDirectory(commandLine);
    const Text line = command.line();
    std::vector<wchar_t> writable(line.begin(), line.end());
    writable.push_back(L'\0');
    std::vector<wchar_t> environment = SystemEnvironment(command.folder);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = ShowCommandOf(show);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(command.application.c_str(), writable.data(), nullptr, nullptr, FALSE,
                          CREATE_UNICODE_ENVIRONMENT, environment.data(), command.folder.c_str(),
                          &startup, &process)) {
      throw LastErrorFailure("The command could not be started.");
    }
    ScopedHandle thread(process.hThread);
    ScopedHandle started(process.hProcess);
  }

  void LaunchAsDesktopUser(const Text& commandLine, ShowMode show) override {
    // A browser started elevated would run every page it opens with the administrator's rights.
    if (IsElevated() && LaunchThroughDesktopShell(ResolveInSystemDirectory(commandLine), show)) {
      return;
    }
    LaunchCommandLine(commandLine, show);
  }
};

}  // namespace

std::unique_ptr<ProcessLauncher> MakeWin32ProcessLauncher() {
  return std::make_unique<Win32ProcessLauncher>();
}

}  // namespace hostwick
