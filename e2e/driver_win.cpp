// Drives Hostwick's main window from outside, as a person would: it finds the window by its
// caption, presses its buttons, reads the label and the text box, and reads and dismisses the
// failure report. Each step prints one JSON line on stdout; every wait is bounded.
//
//   hostwick_e2e_driver.exe [--timeout-ms N] step...
//
//   find            wait until the main window is shown
//   click:Command1  press a button (Command1 or Command2) and wait until the window's thread
//                   is back in a message loop; reports whether the button was enabled when
//                   pressed, and the failure report if one came up
//   wait            wait until tip shows the success message, the failure report comes up or the
//                   window goes; at every poll (25 ms) the window must answer WM_GETTEXT
//                   within 1 s (SMTO_ABORTIFHUNG). Reports how long it took, the slowest
//                   answer, the process's peak working set and the report, if any
//   syscommand:ID   choose the window menu's command ID (decimal), as a click on the item
//                   does, and wait until tip changes or a failure report comes up; reports it
//   read            report the texts of tip and Text1
//   dismiss         press the failure report's OK button (its 取消 where it offers 重试) and
//                   wait until it is gone
//   retry           press the failure report's 重试 button and wait until the report is gone
//   alive:MS        wait MS milliseconds, then report whether the window and its process remain,
//                   and the process's peak working set until then
//   minimize        minimise the main window and wait until it is
//   front           report whether the main window is minimised and whether it is in front
//   close           ask the main window to close
//   menu:KEYS       open the window's system menu, press KEYS (end, home, up, down, return,
//                   comma-separated) in it, close it if it is still open and report as click
//                   does
//   checktable:ID   choose the window menu's check (command ID, decimal) and wait for its table
//                   window; report its title, its summary, its list view's class, columns and
//                   rows, which of its buttons show, and the table that its 复制 put on the
//                   clipboard; then close the window and wait until it is gone
//   showcheck:ID    the same, but leave the window open (for a screenshot)
//   showchanges     press the window's 查看更改 and report its table window as showcheck does,
//                   leaving it open
//   run:ARG         start --hostwick's program with ARG in a console of the driver's own, wait
//                   for it to end, pressing OK on any message box it shows; report its exit
//                   code, the milliseconds it ran, every window it showed and the console's text
//   run-detached:ARG  the same without any console or standard handle for the program
//   run-piped:ARG   as run, with the program's standard output a pipe; reports the bytes it
//                   wrote there (hex) and the console's output code page
//   squat           take what a program of a standard user could take to stop Hostwick: the
//                   mutexes Local\Hostwick.Form1 and Global\Hostwick.Form1 (the name of the
//                   lock of earlier versions) and, unshared, a file hosts.hostwick.lock in the
//                   working folder; held until the driver ends. Reports each one taken
//   hold:MS         wait MS milliseconds (a squat is held meanwhile)
//   hold-lock:MS    take the program's lock file beside the hosts file as a Hostwick that is
//                   ending still holds it, start --hostwick's program without waiting for it,
//                   and let the lock go MS milliseconds later
//
//   swap:PATH       do what a standard user's program would to a running program file: rename
//                   PATH to PATH.renamed and, once that worked, put a 40-byte file under PATH;
//                   reports whether the rename worked (and its error) and whether the file went in
//
// Steps that start the program, swap, squat, hold and hold-lock need no find before them.
//
// Exit code: 0 when every step succeeded, 3 when one failed (the rest are not run), 2 for a
// usage error.

#include <windows.h>

#include <commctrl.h>
#include <psapi.h>

#include <cstdio>
#include <algorithm>
#include <cwchar>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/result_table_win.h"
#include "app/texts.h"
#include "app/window_text_win.h"
#include "hosts/constants.h"

namespace {

using hostwick::kResultTableWindowClassName;
using hostwick::kCommand1Caption;
using hostwick::kCommand2Caption;
using hostwick::kForm1Caption;
using hostwick::kSuccessMessage;
using hostwick::kUpdatedBut;
// The control that holds a message box's text, on Windows and on Wine.
constexpr int kMessageBoxTextId = 0xFFFF;
constexpr DWORD kPollMs = 50;
// How long a window that does not freeze takes at most to answer, and how often "wait" asks.
constexpr DWORD kAnswerWithinMs = 1000;
constexpr DWORD kWaitPollMs = 25;

DWORD g_timeout_ms = 30000;
std::wstring g_hostwick;  // the program the run steps start

// A step that could not be completed; the message goes into the step's JSON line.
struct StepError {
  std::string message;
};

std::string JsonString(const std::wstring& text) {
  std::string out = "\"";
  for (wchar_t c : text) {
    if (c == L'"' || c == L'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    }
  }
  return out + "\"";
}

std::string JsonString(const std::string& ascii) {
  return JsonString(std::wstring(ascii.begin(), ascii.end()));
}

void Emit(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

// Reads a control's text through WM_GETTEXT, which crosses process boundaries.
std::wstring TextOf(HWND window) {
  std::optional<std::wstring> text = hostwick::WindowTextWithin(window, g_timeout_ms);
  if (!text) throw StepError{"WM_GETTEXT timed out"};
  return *text;
}

std::vector<HWND> ChildrenOf(HWND parent) {
  std::vector<HWND> children;
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&children));
  return children;
}

// The four controls of Form1 in the main window, told apart by kind, caption and order.
struct Controls {
  HWND command1 = nullptr;
  HWND command2 = nullptr;
  HWND text1 = nullptr;
  HWND tip = nullptr;
  HWND changes = nullptr;  // 查看更改
};

Controls FindControls(HWND main) {
  Controls controls;
  for (HWND child : ChildrenOf(main)) {
    if (GetParent(child) != main) continue;
    const std::wstring kind = ClassOf(child);
    if (_wcsicmp(kind.c_str(), L"Button") == 0) {
      const std::wstring caption = TextOf(child);
      if (caption == kCommand1Caption) controls.command1 = child;
      else if (caption == kCommand2Caption) controls.command2 = child;
      else if (caption == hostwick::kShowChangesText) controls.changes = child;
    } else if (_wcsicmp(kind.c_str(), L"Edit") == 0) {
      controls.text1 = child;
    } else if (_wcsicmp(kind.c_str(), L"Static") == 0 && !controls.tip) {
      // The label is the first static control in the order they were made (the children's
      // order); the daily update's state under it comes later.
      controls.tip = child;
    }
  }
  return controls;
}

// Polls until `done()` holds; throws StepError{what} once the step's time is up.
template <class Done>
void WaitFor(const char* what, Done done) {
  const DWORD deadline = GetTickCount() + g_timeout_ms;
  while (!done()) {
    if (static_cast<LONG>(GetTickCount() - deadline) >= 0) throw StepError{what};
    Sleep(kPollMs);
  }
}

HWND FindMainWindow() {
  HWND main = nullptr;
  WaitFor("no visible window with the caption", [&] {
    main = FindWindowW(nullptr, kForm1Caption);
    return main && IsWindowVisible(main);
  });
  return main;
}

// Returns the message box of the window's thread, if any. It may not be shown yet: a dialog's
// modal loop answers sent messages before it first shows the dialog.
HWND FindReport(HWND main) {
  struct Search {
    DWORD thread;
    HWND found;
  } search{GetWindowThreadProcessId(main, nullptr), nullptr};
  EnumThreadWindows(
      search.thread,
      [](HWND window, LPARAM state) -> BOOL {
        auto* s = reinterpret_cast<Search*>(state);
        if (ClassOf(window) == L"#32770") {
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string ReportJson(HWND main, HWND report) {
  if (!report) return "null";
  const bool owned_by_main = GetWindow(report, GW_OWNER) == main;
  std::wstring text;
  if (HWND label = GetDlgItem(report, kMessageBoxTextId)) text = TextOf(label);
  // The buttons by their ids, which say what each does whatever language draws them.
  std::string buttons;
  for (const auto& [id, name] : {std::pair{IDOK, "ok"}, {IDRETRY, "retry"}, {IDCANCEL, "cancel"}}) {
    HWND button = GetDlgItem(report, id);
    if (!button) continue;
    buttons += std::string(buttons.empty() ? "" : ",") + "\"" + name + "\":" + JsonString(TextOf(button));
  }
  return "{\"title\":" + JsonString(TextOf(report)) + ",\"text\":" + JsonString(text) +
         ",\"owned_by_main\":" + (owned_by_main ? "true" : "false") + ",\"buttons\":{" +
         buttons + "}}";
}

// Waits until the window's thread handles sent messages again: back in its own loop, or in
// the modal loop of a message box.
void WaitUntilIdle(HWND main) {
  DWORD_PTR ignored = 0;
  if (!SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, g_timeout_ms, &ignored)) {
    throw StepError{"the window did not become idle in time"};
  }
}

void Click(HWND main, const std::wstring& which) {
  const Controls controls = FindControls(main);
  HWND button = which == L"Command1" ? controls.command1
                : which == L"Command2" ? controls.command2
                                       : nullptr;
  if (!button) throw StepError{"no such button"};
  const bool enabled = IsWindowEnabled(button) != FALSE;
  // A short send, so that the click is handled before the idle probe below; the action itself
  // may well outlast it, or stop in a message box.
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, 200, &ignored);
  WaitUntilIdle(main);
  Emit("{\"step\":\"click\",\"button\":" + JsonString(which) + ",\"enabled\":" +
       (enabled ? "true" : "false") + ",\"ok\":true,\"report\":" + ReportJson(main, FindReport(main)) + "}");
}

SIZE_T PeakWorkingSet(HWND main) {
  DWORD pid = 0;
  GetWindowThreadProcessId(main, &pid);
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (!process) return 0;
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  const SIZE_T peak =
      GetProcessMemoryInfo(process, &counters, sizeof(counters)) ? counters.PeakWorkingSetSize : 0;
  CloseHandle(process);
  return peak;
}

void Wait(HWND main) {
  const Controls controls = FindControls(main);
  if (!controls.tip) throw StepError{"no label control"};
  const ULONGLONG begun = GetTickCount64();
  ULONGLONG slowest = 0;
  int polls = 0;
  std::string outcome;
  HWND report = nullptr;
  for (;;) {
    if (GetTickCount64() - begun > g_timeout_ms) throw StepError{"no outcome in time"};
    if (!IsWindow(main)) {
      outcome = "gone";
      break;
    }
    report = FindReport(main);
    if (report && IsWindowVisible(report)) {
      outcome = "report";
      break;
    }
    const ULONGLONG asked = GetTickCount64();
    const std::optional<std::wstring> tip = hostwick::WindowTextWithin(controls.tip, kAnswerWithinMs);
    const ULONGLONG answered = GetTickCount64();
    ++polls;
    if (!tip) {
      if (!IsWindow(main)) continue;
      throw StepError{"the window did not answer WM_GETTEXT within 1 s, " +
                      std::to_string(asked - begun) + " ms after the click"};
    }
    if (answered - asked > slowest) slowest = answered - asked;
    // A second update starts with the first one's message still showing; it has ended only
    // once Command1, disabled while an update runs, is enabled again.
    // The success message may be followed by a second line that counts the list's lines left
    // out.
    if (tip->starts_with(kSuccessMessage) && IsWindowEnabled(controls.command1)) {
      outcome = "success";
      break;
    }
    // Written, but some address could not be proven: the tip says which, or why.
    if (tip->starts_with(kUpdatedBut) && IsWindowEnabled(controls.command1)) {
      outcome = "updated";
      break;
    }
    Sleep(kWaitPollMs);
  }
  const ULONGLONG elapsed = GetTickCount64() - begun;
  Emit("{\"step\":\"wait\",\"ok\":true,\"outcome\":" + JsonString(outcome) +
       ",\"ms\":" + std::to_string(elapsed) + ",\"polls\":" + std::to_string(polls) +
       ",\"slowest_ms\":" + std::to_string(slowest) + ",\"peak_working_set\":" +
       std::to_string(outcome == "gone" ? 0 : PeakWorkingSet(main)) + ",\"report\":" +
       (outcome == "report" ? ReportJson(main, report) : std::string("null")) + "}");
}

// Wine keeps a window's menus in its own process, so the item itself cannot be looked at from
// here (GetSystemMenu answers null); its command is sent as the system sends it. The command's
// COM calls answer sent messages while they wait, so an idle window does not mean it is done:
// the end is the label's new text or the report.
void SysCommand(HWND main, const std::wstring& id) {
  const UINT command = static_cast<UINT>(std::wcstoul(id.c_str(), nullptr, 10));
  if (command == 0 || command >= 0xF000) throw StepError{"not a command of the program's own"};
  HWND tip = FindControls(main).tip;
  if (!tip) throw StepError{"no label control"};
  const std::wstring before = TextOf(tip);
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(main, WM_SYSCOMMAND, command, 0, SMTO_NORMAL, 200, &ignored);
  WaitFor("neither a new text in tip nor a failure report in time",
          [&] { return FindReport(main) || !IsWindow(tip) || TextOf(tip) != before; });
  WaitUntilIdle(main);
  Emit("{\"step\":\"syscommand\",\"command\":" + std::to_string(command) +
       ",\"ok\":true,\"report\":" + ReportJson(main, FindReport(main)) + "}");
}

void Read(HWND main) {
  const Controls controls = FindControls(main);
  if (!controls.tip) throw StepError{"no label control"};
  if (!controls.text1) throw StepError{"no edit control"};
  Emit("{\"step\":\"read\",\"ok\":true,\"tip\":" + JsonString(TextOf(controls.tip)) +
       ",\"text1\":" + JsonString(TextOf(controls.text1)) + "}");
}

// Clicks the report's first button of `buttons` that it has and waits for the report to go:
// the step `step` ("dismiss": OK, else Cancel; "retry": Retry).
void Answer(HWND main, const char* step, std::initializer_list<int> buttons) {
  HWND report = FindReport(main);
  if (!report) throw StepError{std::string("no message box to ") + step};
  HWND button = nullptr;
  for (int id : buttons) {
    if (!button) button = GetDlgItem(report, id);
  }
  if (!button) throw StepError{std::string("the message box has no button to ") + step};
  WaitFor("the message box was never shown", [&] { return IsWindowVisible(report) != FALSE; });
  PostMessageW(button, BM_CLICK, 0, 0);
  WaitFor("the message box stayed up", [&] { return !IsWindow(report); });
  Emit(std::string("{\"step\":\"") + step + "\",\"ok\":true}");
}

void Alive(HWND main, DWORD wait_ms) {
  DWORD pid = 0;
  GetWindowThreadProcessId(main, &pid);
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  Sleep(wait_ms);
  const bool running = process && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  if (process) CloseHandle(process);
  const bool shown = IsWindow(main) && IsWindowVisible(main);
  Emit(std::string("{\"step\":\"alive\",\"ok\":true,\"window\":") + (shown ? "true" : "false") +
       ",\"process\":" + (running ? "true" : "false") + ",\"peak_working_set\":" +
       std::to_string(running ? PeakWorkingSet(main) : 0) + "}");
}

void Swap(const std::wstring& path) {
  const std::wstring renamed = path + L".renamed";
  const bool moved = MoveFileW(path.c_str(), renamed.c_str()) != FALSE;
  const DWORD error = moved ? 0 : GetLastError();
  bool planted = false;
  if (moved) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      static const char kPlanted[] = "MZ planted in place of Hostwick.exe....\n";
      DWORD written = 0;
      planted = WriteFile(file, kPlanted, sizeof(kPlanted) - 1, &written, nullptr) &&
                written == sizeof(kPlanted) - 1;
      CloseHandle(file);
    }
  }
  Emit(std::string("{\"step\":\"swap\",\"ok\":true,\"renamed\":") + (moved ? "true" : "false") +
       ",\"error\":" + std::to_string(error) + ",\"planted\":" + (planted ? "true" : "false") +
       "}");
}

void Minimize(HWND main) {
  PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  WaitFor("the window was not minimised", [&] { return IsIconic(main) != FALSE; });
  Emit("{\"step\":\"minimize\",\"ok\":true}");
}

void Front(HWND main) {
  Emit(std::string("{\"step\":\"front\",\"ok\":true,\"iconic\":") +
       (IsIconic(main) ? "true" : "false") + ",\"foreground\":" +
       (GetForegroundWindow() == main ? "true" : "false") + "}");
}

void Close(HWND main) {
  PostMessageW(main, WM_CLOSE, 0, 0);
  Emit("{\"step\":\"close\",\"ok\":true}");
}

void HoldLock(DWORD hold_ms) {
  if (g_hostwick.empty()) throw StepError{"--hostwick is needed to start the program"};
  // As the program takes it: unshared, beside the hosts file, gone when closed.
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  const std::wstring path = std::wstring(system) + L"\\drivers\\etc\\hosts.hostwick.lock";
  HANDLE lock = CreateFileW(path.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (lock == INVALID_HANDLE_VALUE) {
    throw StepError{"the lock could not be taken: " + std::to_string(GetLastError())};
  }
  std::wstring command_line = L"\"" + g_hostwick + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessW(g_hostwick.c_str(), command_line.data(), nullptr, nullptr,
                                      FALSE, 0, nullptr, nullptr, &startup, &process) != FALSE;
  const DWORD error = GetLastError();
  if (started) {
    Sleep(hold_ms);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(lock);
  if (!started) throw StepError{"the program could not be started: " + std::to_string(error)};
  Emit("{\"step\":\"hold-lock\",\"ok\":true}");
}

// The menu window of a menu being shown on the window's thread, if any.
HWND FindMenuWindow(HWND main) {
  struct Search {
    HWND found;
  } search{nullptr};
  EnumThreadWindows(
      GetWindowThreadProcessId(main, nullptr),
      [](HWND window, LPARAM state) -> BOOL {
        if (ClassOf(window) == L"#32768" && IsWindowVisible(window)) {
          reinterpret_cast<Search*>(state)->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

UINT KeyCode(const std::wstring& name) {
  if (name == L"end") return VK_END;
  if (name == L"home") return VK_HOME;
  if (name == L"up") return VK_UP;
  if (name == L"down") return VK_DOWN;
  if (name == L"return") return VK_RETURN;
  throw StepError{"unknown key"};
}

// Opens the system menu as Alt+Space does and presses `keys` (comma-separated) in it. Another
// process cannot read a menu's items under Wine, so an item's state shows in what Return does:
// an enabled item runs, a greyed one does nothing (Wine closes the menu either way).
void Menu(HWND main, const std::wstring& keys) {
  PostMessageW(main, WM_SYSCOMMAND, SC_KEYMENU, L' ');
  WaitFor("the system menu did not open", [&] { return FindMenuWindow(main) != nullptr; });
  HWND menu = FindMenuWindow(main);
  for (size_t from = 0; from <= keys.size();) {
    const size_t comma = std::min(keys.find(L',', from), keys.size());
    const UINT key = KeyCode(keys.substr(from, comma - from));
    PostMessageW(menu, WM_KEYDOWN, key, 0);
    PostMessageW(menu, WM_KEYUP, key, 0);
    from = comma + 1;
  }
  const DWORD deadline = GetTickCount() + 1500;
  while (FindMenuWindow(main) && static_cast<LONG>(GetTickCount() - deadline) < 0) Sleep(kPollMs);
  const bool closed = FindMenuWindow(main) == nullptr;
  if (!closed) {
    PostMessageW(FindMenuWindow(main), WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageW(main, WM_CANCELMODE, 0, 0);
    WaitFor("the system menu stayed open", [&] { return FindMenuWindow(main) == nullptr; });
  }
  WaitUntilIdle(main);
  Emit("{\"step\":\"menu\",\"ok\":true,\"closed_itself\":" + std::string(closed ? "true" : "false") +
       ",\"report\":" + ReportJson(main, FindReport(main)) + "}");
}

// The table window titled `title` that `main` owns, once it is shown.
HWND FindTableWindow(HWND main, const wchar_t* title) {
  HWND window = nullptr;
  while ((window = FindWindowExW(nullptr, window, kResultTableWindowClassName, title)) != nullptr) {
    if (GetWindow(window, GW_OWNER) == main && IsWindowVisible(window)) return window;
  }
  return nullptr;
}

// The clipboard's text, empty when it holds none.
std::wstring ClipboardText() {
  std::wstring text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

// What a table window shows, as JSON members: its title, summary, the list view's class and
// its columns and rows counted (counts cross processes; texts would need the other's memory),
// which buttons show, and as "table" what its 复制 put on the clipboard.
std::string TableJson(HWND main, HWND window) {
  HWND list = GetDlgItem(window, hostwick::kTableListId);
  if (!list) throw StepError{"the table window has no list"};
  DWORD_PTR columns = 0;
  DWORD_PTR rows = 0;
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  SendMessageTimeoutW(header, HDM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, 1000, &columns);
  SendMessageTimeoutW(list, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, 1000, &rows);
  const auto shows = [&](int id) {
    return IsWindowVisible(GetDlgItem(window, id)) ? "true" : "false";
  };
  // What was on the clipboard before must not pass for the copy.
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
  DWORD_PTR done = 0;
  SendMessageTimeoutW(GetDlgItem(window, hostwick::kTableCopyId), BM_CLICK, 0, 0, SMTO_NORMAL,
                      1000, &done);
  WaitUntilIdle(main);
  return "\"title\":" + JsonString(TextOf(window)) + ",\"summary\":" +
         JsonString(TextOf(GetDlgItem(window, hostwick::kTableSummaryId))) +
         ",\"list_class\":" + JsonString(ClassOf(list)) +
         ",\"columns\":" + std::to_string(static_cast<int>(columns)) +
         ",\"rows\":" + std::to_string(static_cast<int>(rows)) + ",\"check_again\":" +
         shows(hostwick::kTableCheckAgainId) + ",\"update\":" + shows(hostwick::kTableUpdateId) +
         ",\"table\":" + JsonString(ClipboardText());
}

void CheckTable(HWND main, const std::wstring& id, bool leave_open) {
  const UINT command = static_cast<UINT>(std::wcstoul(id.c_str(), nullptr, 10));
  if (command == 0 || command >= 0xF000) throw StepError{"not a command of the program's own"};
  if (FindTableWindow(main, hostwick::kCheckWindowTitle)) {
    throw StepError{"a check window was open before the command"};
  }
  // Posted, as the menu itself posts it: a command sent with a short timeout while the window
  // is still busy starting up (reading the daily task's state) was seen to be dropped.
  if (!PostMessageW(main, WM_SYSCOMMAND, command, 0)) throw StepError{"PostMessage failed"};
  HWND window = nullptr;
  WaitFor("neither the check window nor a failure report in time", [&] {
    window = FindTableWindow(main, hostwick::kCheckWindowTitle);
    return window || FindReport(main);
  });
  const char* step = leave_open ? "showcheck" : "checktable";
  if (!window) {
    Emit("{\"step\":\"" + std::string(step) + "\",\"ok\":true,\"window\":false,\"report\":" +
         ReportJson(main, FindReport(main)) + "}");
    return;
  }
  WaitUntilIdle(main);
  const std::string json = "{\"step\":\"" + std::string(step) + "\",\"ok\":true,\"window\":true," +
                           TableJson(main, window) + ",\"report\":null}";
  if (!leave_open) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    WaitFor("the check window stayed open", [&] { return !IsWindow(window); });
  }
  Emit(json);
}

void ShowChanges(HWND main) {
  const Controls controls = FindControls(main);
  if (!controls.changes || !IsWindowVisible(controls.changes)) {
    throw StepError{"no 查看更改 button shows"};
  }
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(controls.changes, BM_CLICK, 0, 0, SMTO_NORMAL, 200, &ignored);
  HWND window = nullptr;
  WaitFor("no changes window in time", [&] {
    window = FindTableWindow(main, hostwick::kChangesWindowTitle);
    return window != nullptr;
  });
  WaitUntilIdle(main);
  Emit("{\"step\":\"showchanges\",\"ok\":true,\"window\":true," + TableJson(main, window) + "}");
}

// The visible top-level windows of process `pid`.
std::vector<HWND> WindowsOf(DWORD pid) {
  struct Search {
    DWORD pid;
    std::vector<HWND> found;
  } search{pid, {}};
  EnumWindows(
      [](HWND window, LPARAM state) -> BOOL {
        auto* s = reinterpret_cast<Search*>(state);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == s->pid && IsWindowVisible(window)) s->found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The console's text up to its cursor, rows trimmed of trailing blanks and joined with LF.
std::wstring ConsoleText() {
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                               nullptr);
  if (console == INVALID_HANDLE_VALUE) throw StepError{"the console cannot be opened"};
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(console, &info);
  std::wstring text;
  for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
    std::wstring line(static_cast<size_t>(info.dwSize.X), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(console, line.data(), static_cast<DWORD>(line.size()), {0, row},
                                &read);
    line.resize(read);
    line.erase(line.find_last_not_of(L' ') + 1);
    if (!text.empty() || !line.empty()) text += line + L"\n";
  }
  CloseHandle(console);
  while (!text.empty() && text.back() == L'\n') text.pop_back();
  return text;
}

// How a run step gives the program its console and standard handles.
enum class RunMode {
  kConsole,   // in a console of the driver's own, which the program may print to
  kDetached,  // no console and no standard handles, as when started from the desktop
  kPiped,     // a console, and the standard output redirected into a pipe the driver reads
};

void Run(const std::wstring& argument, RunMode mode) {
  if (g_hostwick.empty()) throw StepError{"--hostwick is needed to run the program"};
  FreeConsole();
  if (mode != RunMode::kDetached && !AllocConsole()) throw StepError{"no console could be made"};
  std::wstring command_line = L"\"" + g_hostwick + L"\" " + argument;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  HANDLE pipe_read = nullptr;
  HANDLE pipe_write = nullptr;
  if (mode == RunMode::kDetached) {
    // Otherwise Wine hands the program the driver's own output, a file.
    startup.dwFlags = STARTF_USESTDHANDLES;
  } else if (mode == RunMode::kPiped) {
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    if (!CreatePipe(&pipe_read, &pipe_write, &inheritable, 1 << 16)) {
      throw StepError{"no pipe could be made"};
    }
    SetHandleInformation(pipe_read, HANDLE_FLAG_INHERIT, 0);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = pipe_write;
  }
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(g_hostwick.c_str(), command_line.data(), nullptr, nullptr,
                      mode == RunMode::kPiped, 0, nullptr, nullptr, &startup, &process)) {
    throw StepError{"the program could not be started: " + std::to_string(GetLastError())};
  }
  // From the start to the end of the program, as the user waits for it.
  const DWORD started = GetTickCount();
  if (pipe_write) CloseHandle(pipe_write);
  CloseHandle(process.hThread);
  std::string windows = "[";
  std::vector<HWND> seen;
  const DWORD deadline = GetTickCount() + g_timeout_ms;
  bool ended = false;
  while (!ended) {
    ended = WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0;
    for (HWND window : WindowsOf(process.dwProcessId)) {
      bool known = false;
      for (HWND s : seen) known = known || s == window;
      if (known) continue;
      seen.push_back(window);
      std::wstring text;
      if (HWND label = GetDlgItem(window, kMessageBoxTextId)) text = TextOf(label);
      if (windows.size() > 1) windows += ",";
      windows += "{\"class\":" + JsonString(ClassOf(window)) + ",\"title\":" +
                 JsonString(TextOf(window)) + ",\"text\":" + JsonString(text) + "}";
      // A message box would keep the program waiting; answer it, as a person would.
      if (ClassOf(window) == L"#32770") {
        if (HWND ok = GetDlgItem(window, IDOK)) PostMessageW(ok, BM_CLICK, 0, 0);
      }
    }
    if (!ended && static_cast<LONG>(GetTickCount() - deadline) >= 0) {
      TerminateProcess(process.hProcess, 99);
      CloseHandle(process.hProcess);
      throw StepError{"the program did not end in time; windows: " + windows + "]"};
    }
  }
  windows += "]";
  const DWORD ran_ms = GetTickCount() - started;
  DWORD exit_code = 0;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hProcess);
  const std::string console = mode == RunMode::kConsole ? JsonString(ConsoleText()) : "null";
  std::string output = "null";
  if (pipe_read) {
    // The program has ended, so the pipe holds all it wrote and then reports its end.
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe_read, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
      bytes.append(buffer, got);
    }
    CloseHandle(pipe_read);
    output = "\"";
    for (unsigned char byte : bytes) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02x", byte);
      output += hex;
    }
    output += "\",\"code_page\":" + std::to_string(GetConsoleOutputCP());
  }
  FreeConsole();
  Emit("{\"step\":\"run\",\"ok\":true,\"argument\":" + JsonString(argument) +
       ",\"exit_code\":" + std::to_string(exit_code) + ",\"ms\":" + std::to_string(ran_ms) +
       ",\"windows\":" + windows +
       ",\"console\":" + console + ",\"output_hex\":" + output + "}");
}

// What squat took, held until the driver ends.
std::vector<HANDLE> g_squatted;

void Squat() {
  std::string taken;
  const auto note = [&](const char* name, HANDLE handle) {
    if (!handle || handle == INVALID_HANDLE_VALUE) {
      throw StepError{std::string("could not take ") + name + ": error " +
                      std::to_string(GetLastError())};
    }
    g_squatted.push_back(handle);
    taken += std::string(taken.empty() ? "" : ",") + JsonString(name);
  };
  note("Local\\Hostwick.Form1", CreateMutexW(nullptr, TRUE, L"Local\\Hostwick.Form1"));
  note("Global\\Hostwick.Form1", CreateMutexW(nullptr, TRUE, L"Global\\Hostwick.Form1"));
  note("hosts.hostwick.lock", CreateFileW(L"hosts.hostwick.lock", GENERIC_READ | GENERIC_WRITE, 0,
                                          nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  Emit("{\"step\":\"squat\",\"ok\":true,\"taken\":[" + taken + "]}");
}

std::optional<std::wstring> After(const std::wstring& arg, const std::wstring& prefix) {
  if (arg.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  return arg.substr(prefix.size());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> steps;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--timeout-ms" && i + 1 < argc) {
      g_timeout_ms = static_cast<DWORD>(std::wcstoul(argv[++i], nullptr, 10));
    } else if (arg == L"--hostwick" && i + 1 < argc) {
      g_hostwick = argv[++i];
    } else {
      steps.push_back(arg);
    }
  }
  if (steps.empty()) {
    std::fputs("usage: hostwick_e2e_driver [--timeout-ms N] step...\n", stderr);
    return 2;
  }

  HWND main = nullptr;
  for (const std::wstring& step : steps) {
    try {
      if (step == L"find") {
        main = FindMainWindow();
        DWORD pid = 0;
        GetWindowThreadProcessId(main, &pid);
        Emit("{\"step\":\"find\",\"ok\":true,\"pid\":" + std::to_string(pid) + "}");
        continue;
      }
      if (auto argument = After(step, L"run:")) {
        Run(*argument, RunMode::kConsole);
        continue;
      }
      if (auto argument = After(step, L"run-detached:")) {
        Run(*argument, RunMode::kDetached);
        continue;
      }
      if (auto argument = After(step, L"run-piped:")) {
        Run(*argument, RunMode::kPiped);
        continue;
      }
      if (auto argument = After(step, L"swap:")) {
        Swap(*argument);
        continue;
      }
      if (step == L"squat") {
        Squat();
        continue;
      }
      if (auto ms = After(step, L"hold:")) {
        Sleep(static_cast<DWORD>(std::wcstoul(ms->c_str(), nullptr, 10)));
        Emit("{\"step\":\"hold\",\"ok\":true}");
        continue;
      }
      if (auto ms = After(step, L"hold-lock:")) {
        HoldLock(static_cast<DWORD>(std::wcstoul(ms->c_str(), nullptr, 10)));
        continue;
      }
      if (!main) throw StepError{"find must come first"};
      if (auto button = After(step, L"click:")) {
        Click(main, *button);
      } else if (step == L"wait") {
        Wait(main);
      } else if (auto command = After(step, L"syscommand:")) {
        SysCommand(main, *command);
      } else if (step == L"read") {
        Read(main);
      } else if (step == L"dismiss") {
        Answer(main, "dismiss", {IDOK, IDCANCEL});
      } else if (step == L"retry") {
        Answer(main, "retry", {IDRETRY});
      } else if (auto ms = After(step, L"alive:")) {
        Alive(main, static_cast<DWORD>(std::wcstoul(ms->c_str(), nullptr, 10)));
      } else if (step == L"minimize") {
        Minimize(main);
      } else if (step == L"front") {
        Front(main);
      } else if (auto keys = After(step, L"menu:")) {
        Menu(main, *keys);
      } else if (auto id = After(step, L"checktable:")) {
        CheckTable(main, *id, false);
      } else if (auto shown = After(step, L"showcheck:")) {
        CheckTable(main, *shown, true);
      } else if (step == L"showchanges") {
        ShowChanges(main);
      } else if (step == L"close") {
        Close(main);
      } else {
        throw StepError{"unknown step"};
      }
    } catch (const StepError& error) {
      Emit("{\"step\":" + JsonString(step) + ",\"ok\":false,\"error\":" +
           JsonString(error.message) + "}");
      return 3;
    }
  }
  return 0;
}
