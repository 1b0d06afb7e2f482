#pragma once

// What the program says about the addresses it proved: the window's tip while the update probes
// and once it has written, the console's lines of /update, and the table of /check and of the
// menu's check. Every text of its own is in this file and its .cpp, in Simplified Chinese.

#include <span>

#include "platform/address_prober.h"
#include "platform/text.h"
#include "update/probe_report.h"
#include "update/update_view.h"

namespace hostwick {

// The system menu's item that checks the connections: "检查 GitHub 连接".
inline constexpr TextView kCheckMenuText = L"\u68C0\u67E5 GitHub \u8FDE\u63A5";
// The title of the window that shows the check's table: "GitHub 连接检查".
inline constexpr TextView kCheckWindowTitle = L"GitHub \u8FDE\u63A5\u68C0\u67E5";

// How every tip begins that says the update wrote the hosts file but something did not work
// out: "已更新，但".
inline constexpr TextView kUpdatedBut = L"\u5DF2\u66F4\u65B0\uFF0C\u4F46";

// The tip while the addresses are probed: "正在检查 N 个地址…", or "正在检查地址…" before the
// count is known (an empty `count`).
Text ProvingText(const Text& count);

// The window's tip once an update has written the hosts file.
struct UpdatedMessage {
  Text text;
  // Whether it says something did not work out: shown in a colour of its own, not the
  // success's green.
  bool warning = false;
};

// The success message (with the list grammar's second line of lines left out) when every page
// name the list names is pinned to a verified address; otherwise which page names cannot be
// reached, that direct connections fail (a proxy may be needed), or that the addresses could
// not be checked and why, each followed by that second line as well.
UpdatedMessage UpdatedMessageOf(const UpdateReport& report);

// The console's text for /update: UpdatedMessageOf's text, then, when some names are
// unverified, a line that counts and names them; and when the proof failed, its description.
Text UpdatedConsoleText(const UpdateReport& report);

// Why a probe failed, in a word or two: 拒绝连接, 超时, 证书不符, 证书不可信, 连接被重置, or
// 失败（错误 N）.
Text ProbeFailureText(const ProbeOutcome& outcome);

// The check's table: one line per row, the name, its address in the file, the handshake's time
// or why it failed, and a faster verified address with its time when there is one; columns
// aligned with blanks, lines ending in CR LF. Says so in one line when there are no rows (the
// file has no block).
Text CheckTableText(std::span<const CheckRow> rows);

// The check's exit code: kSuccessExitCode when there are rows and every address in the file
// verified, kFailureExitCode otherwise.
int CheckExitCode(std::span<const CheckRow> rows);

}  // namespace hostwick
