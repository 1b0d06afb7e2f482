#pragma once

// What the program says about the addresses it probes: the window's status while the update
// probes, and the table of /check and of the menu's check, in the texts of app/texts.h. What an
// update that wrote says of its proof is in app/status_text.h.

#include <chrono>
#include <span>

#include "net/address_prober.h"
#include "platform/text.h"
#include "proof/probe_report.h"

namespace hostwick {

// The status while the addresses are probed: "正在检查 N 个地址…", or "正在检查地址…" before
// the count is known (an empty `count`).
Text ProvingText(const Text& count);

// A handshake's time as the tables and the success say it: "18 ms".
Text MillisecondsText(std::chrono::milliseconds time);

// `names` joined by "、", as a sentence names them.
Text JoinedNames(std::span<const Text> names);

// Why a probe failed, in a word or two: 拒绝连接, 超时, 证书不符, 证书不可信, 连接被重置, or
// 失败（错误 N）.
Text ProbeFailureText(const ProbeOutcome& outcome);

// The check's table: a summary line (how many names cannot be reached, and that 一键更新
// would switch to a faster address; or that every name can be reached), a blank line, a line
// of column headers (名称, hosts 中的地址, 结果, 更快的地址), then one line per row: the name, its
// address in the file, the handshake's time or why it failed, and a faster verified address
// with its time when there is one. Columns are aligned with blanks for a fixed-width font in
// which a Chinese character takes two columns; lines end in CR LF. Says so in one line when
// there are no rows (the file has no block). When `through_proxy`, the summary line adds that the
// browser goes through the system's proxy and the pins serve programs that connect directly.
Text CheckTableText(std::span<const CheckRow> rows, bool through_proxy = false);

// The check's exit code: kSuccessExitCode when there are rows and every pair of the file's
// block verified, kFailureExitCode otherwise.
int CheckExitCode(std::span<const CheckRow> rows);

}  // namespace hostwick
