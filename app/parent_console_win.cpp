#include "app/parent_console_win.h"

#include <climits>
#include <string>

namespace hostwick {

ParentConsole::ParentConsole() {
  // Read before attaching: a redirected output stays the place to write to.
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output && output != INVALID_HANDLE_VALUE) {
    const DWORD type = GetFileType(output);
    if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE) redirected_ = output;
  }
  attached_ = AttachConsole(ATTACH_PARENT_PROCESS) != FALSE;
  // Wine hands a console to a windowed program started from one, and attaching then fails as
  // for a program that has a console already; opening the console's output tells either way.
  if (!redirected_) {
    console_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  }
}

ParentConsole::~ParentConsole() {
  if (console_ != INVALID_HANDLE_VALUE) CloseHandle(console_);
  if (attached_) FreeConsole();
}

void ParentConsole::WriteLine(const Text& line) noexcept {
  try {
    const Text text = line + L"\r\n";
    if (text.size() > INT_MAX / 4) return;
    if (console_ != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      WriteConsoleW(console_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
      return;
    }
    if (!redirected_) return;
    const UINT console_code_page = GetConsoleOutputCP();  // 0 without a console
    const UINT code_page = console_code_page ? console_code_page : GetACP();
    const int length = static_cast<int>(text.size());
    const int size =
        WideCharToMultiByte(code_page, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return;
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(code_page, 0, text.data(), length, bytes.data(), size, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(redirected_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  } catch (...) {
    // Out of memory for one line: nothing is printed, and the exit code still tells.
  }
}

}  // namespace hostwick
