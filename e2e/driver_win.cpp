// Drives Hostwick's main window from outside, as a person would: it finds the window by its
// caption, presses its buttons, reads the label and the text box, and reads and dismisses the
// failure report. Each step prints one JSON line on stdout; every wait is bounded.
//
//   hostwick_e2e_driver.exe [--timeout-ms N] step...
//
//   find            wait until the main window is shown
//   click:Command1  press a button (Command1 or Command2) and wait until the window's thread
//                   is back in a message loop; reports the failure report if one came up
//   wait            wait until tip shows the success message, the failure report comes up or the
//                   window goes; at every poll (25 ms) the window must answer WM_GETTEXT
//                   within 1 s (SMTO_ABORTIFHUNG). Reports how long it took, the slowest
//                   answer, the process's peak working set and the report, if any
//   read            report the texts of tip and Text1
//   dismiss         press the failure report's OK button and wait until it is gone
//   alive:MS        wait MS milliseconds, then report whether the window and its process remain
//   minimize        minimise the main window and wait until it is
//   front           report whether the main window is minimised and whether it is in front
//   close           ask the main window to close
//
// Exit code: 0 when every step succeeded, 3 when one failed (the rest are not run), 2 for a
// usage error.

#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kCaption[] = L"Hostwick  by Tarrowin\u4E13\u7248 Pelko ";
constexpr wchar_t kCommand1Text[] = L"\u2460\u4E00\u952E\u66F4\u65B0";
constexpr wchar_t kCommand2Text[] = L"\u2461\u5F00\u59CBGitHub\u641C\u7D22";
// The control that holds a message box's text, on Windows and on Wine.
constexpr int kMessageBoxTextId = 0xFFFF;
constexpr DWORD kPollMs = 50;
// "恭喜成功！记得最好每天更新一下哟~~"
constexpr wchar_t kSuccessMessage[] =
    L"\u606D\u559C\u6210\u529F\uFF01\u8BB0\u5F97\u6700\u597D\u6BCF\u5929\u66F4\u65B0"
    L"\u4E00\u4E0B\u54DF~~";
// How long a window that does not freeze takes at most to answer, and how often "wait" asks.
constexpr DWORD kAnswerWithinMs = 1000;
constexpr DWORD kWaitPollMs = 25;

DWORD g_timeout_ms = 30000;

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
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, g_timeout_ms,
                           &length)) {
    throw StepError{"WM_GETTEXTLENGTH timed out"};
  }
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, g_timeout_ms, &copied)) {
    throw StepError{"WM_GETTEXT timed out"};
  }
  text.resize(copied);
  return text;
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

// The four controls of the main window, told apart by kind and caption.
struct Controls {
  HWND command1 = nullptr;
  HWND command2 = nullptr;
  HWND text1 = nullptr;
  HWND tip = nullptr;
};

Controls FindControls(HWND main) {
  Controls controls;
  std::vector<HWND> others;
  for (HWND child : ChildrenOf(main)) {
    if (GetParent(child) != main) continue;
    const std::wstring kind = ClassOf(child);
    if (_wcsicmp(kind.c_str(), L"Button") == 0) {
      const std::wstring caption = TextOf(child);
      if (caption == kCommand1Text) controls.command1 = child;
      else if (caption == kCommand2Text) controls.command2 = child;
      else others.push_back(child);
    } else if (_wcsicmp(kind.c_str(), L"Edit") == 0) {
      controls.text1 = child;
    } else {
      others.push_back(child);
    }
  }
  // The label is the one control that is neither a known button nor the text box.
  if (others.size() == 1) controls.tip = others.front();
  return controls;
}

HWND FindMainWindow() {
  const DWORD deadline = GetTickCount() + g_timeout_ms;
  for (;;) {
    HWND main = FindWindowW(nullptr, kCaption);
    if (main && IsWindowVisible(main)) return main;
    if (static_cast<LONG>(GetTickCount() - deadline) >= 0) {
      throw StepError{"no visible window with the caption"};
    }
    Sleep(kPollMs);
  }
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
  return "{\"title\":" + JsonString(TextOf(report)) + ",\"text\":" + JsonString(text) +
         ",\"owned_by_main\":" + (owned_by_main ? "true" : "false") + "}";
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
  // A short send, so that the click is handled before the idle probe below; the action itself
  // may well outlast it, or stop in a message box.
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, 200, &ignored);
  WaitUntilIdle(main);
  Emit("{\"step\":\"click\",\"button\":" + JsonString(which) +
       ",\"ok\":true,\"report\":" + ReportJson(main, FindReport(main)) + "}");
}

// The text of `window` if it answers within `within_ms`; nullopt if it does not.
std::optional<std::wstring> TextWithin(HWND window, DWORD within_ms) {
  wchar_t buffer[512] = {};
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer),
                           SMTO_ABORTIFHUNG, within_ms, &copied)) {
    return std::nullopt;
  }
  return std::wstring(buffer, copied);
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
    const std::optional<std::wstring> tip = TextWithin(controls.tip, kAnswerWithinMs);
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
    if (*tip == kSuccessMessage && IsWindowEnabled(controls.command1)) {
      outcome = "success";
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

void Read(HWND main) {
  const Controls controls = FindControls(main);
  if (!controls.tip) throw StepError{"no label control"};
  if (!controls.text1) throw StepError{"no edit control"};
  Emit("{\"step\":\"read\",\"ok\":true,\"tip\":" + JsonString(TextOf(controls.tip)) +
       ",\"text1\":" + JsonString(TextOf(controls.text1)) + "}");
}

void Dismiss(HWND main) {
  HWND report = FindReport(main);
  if (!report) throw StepError{"no message box to dismiss"};
  HWND ok = GetDlgItem(report, IDOK);
  if (!ok) ok = GetDlgItem(report, IDCANCEL);
  if (!ok) throw StepError{"the message box has no OK button"};
  const DWORD deadline = GetTickCount() + g_timeout_ms;
  while (!IsWindowVisible(report)) {
    if (static_cast<LONG>(GetTickCount() - deadline) >= 0) {
      throw StepError{"the message box was never shown"};
    }
    Sleep(kPollMs);
  }
  PostMessageW(ok, BM_CLICK, 0, 0);
  while (IsWindow(report)) {
    if (static_cast<LONG>(GetTickCount() - deadline) >= 0) {
      throw StepError{"the message box stayed up"};
    }
    Sleep(kPollMs);
  }
  Emit("{\"step\":\"dismiss\",\"ok\":true}");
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
       ",\"process\":" + (running ? "true" : "false") + "}");
}

void Minimize(HWND main) {
  PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  const DWORD deadline = GetTickCount() + g_timeout_ms;
  while (!IsIconic(main)) {
    if (static_cast<LONG>(GetTickCount() - deadline) >= 0) {
      throw StepError{"the window was not minimised"};
    }
    Sleep(kPollMs);
  }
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
      if (!main) throw StepError{"find must come first"};
      if (auto button = After(step, L"click:")) {
        Click(main, *button);
      } else if (step == L"wait") {
        Wait(main);
      } else if (step == L"read") {
        Read(main);
      } else if (step == L"dismiss") {
        Dismiss(main);
      } else if (auto ms = After(step, L"alive:")) {
        Alive(main, static_cast<DWORD>(std::wcstoul(ms->c_str(), nullptr, 10)));
      } else if (step == L"minimize") {
        Minimize(main);
      } else if (step == L"front") {
        Front(main);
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
