#pragma once

#include <windows.h>

#include <optional>

#include "app/proof_texts.h"
#include "platform/text.h"

namespace hostwick {

// The window class of the tables' windows (the check's and the change table), by which the
// tests and the end-to-end driver find them.
inline constexpr wchar_t kResultTableWindowClassName[] = L"HostwickCheckTable";

// Ids of a table window's controls, apart from IDOK and IDCANCEL, which the dialog keys send.
enum ResultTableControlId : int {
  kTableSummaryId = 101,  // the line above the table
  kTableListId,         // the list view in report mode
  kTableCheckAgainId,   // 重新检查
  kTableUpdateId,       // 一键更新
  kTableCopyId,         // 复制
};

// A click that a table window's button hands to its owner: `message` with `wparam` (and a zero
// lparam) posted to the owner, as its own menu or button would send it, so that the owner runs
// the action as it runs its own.
struct OwnerCommand {
  UINT message;
  WPARAM wparam;
};

// The buttons a table window offers besides 复制; each shows only when it is set.
struct ResultTableButtons {
  std::optional<OwnerCommand> check_again;  // 重新检查: the window stays and shows the new table
  std::optional<OwnerCommand> update;       // 一键更新: the window closes, the owner says the rest
};

// Shows `table` in a window of its own owned by `owner` (it closes with it), titled `title`, at
// `dpi`: the summary above a list view in report mode with one column per header, each as wide
// as its widest cell, and under them the buttons that are set and 复制, which puts
// ResultTableText(table) on the clipboard (as Ctrl+C in the list does). When `owner` already
// owns a table window of that title, that one is reused: it shows `table` and `buttons` and
// comes forward. The window fits its table within the work area of the owner's monitor; Esc
// (IDCANCEL, when the owner's message loop lets it act as a dialog) closes it.
// Returns the window, or null when it cannot be made.
HWND ShowResultTable(HWND owner, const Text& title, const ResultTable& table,
                     const ResultTableButtons& buttons, UINT dpi);

// Puts `text` on the clipboard as Unicode text, for `owner`; false when it cannot.
bool CopyTextToClipboard(HWND owner, const Text& text);

}  // namespace hostwick
