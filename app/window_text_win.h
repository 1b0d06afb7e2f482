#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace hostwick {

// Returns the text of `window`, a window of this process.
inline std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)), L'\0');
  text.resize(static_cast<size_t>(
      GetWindowTextW(window, text.data(), static_cast<int>(text.size()) + 1)));
  return text;
}

// Returns the text of `window`, asked for with WM_GETTEXT, which also reaches the controls of
// another process; nullopt when the window does not answer within `within_ms` (hung, or gone).
inline std::optional<std::wstring> WindowTextWithin(HWND window, UINT within_ms) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, within_ms,
                           &length)) {
    return std::nullopt;
  }
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, within_ms, &copied)) {
    return std::nullopt;
  }
  text.resize(copied);
  return text;
}

}  // namespace hostwick
