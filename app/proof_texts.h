#pragma once

// What the program says about the addresses it probes: the window's status while the update
// probes, and the table of /check and of the menu's check, in the texts of app/texts.h. What an
// update that wrote says of its proof is in app/status_text.h.

#include <chrono>
#include <span>
#include <vector>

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

// The outcome of one probe as a table's 结果 says it: 可连接 when its handshake verified, else
// why it failed (ProbeFailureText).
Text ProbeResultText(const ProbeOutcome& outcome);

// A probe's outcome in one cell where the time is what matters: the handshake's time, or why
// it failed.
Text ProbeTimeOrFailureText(const ProbeOutcome& outcome);

// A table as the window shows it in a list view and the console and the clipboard as text:
// a line above it, the column headers and the rows, each with one cell per header.
struct ResultTable {
  Text summary;  // empty for none
  std::vector<Text> headers;
  std::vector<std::vector<Text>> rows;
};

// Where the check's table is shown: the summary names what to do there (the window's button,
// or the console's /update).
enum class CheckTableFor { kWindow, kConsole };

// The check's table: the summary (how many names cannot be reached at any address, how many
// at only some, and that 一键更新 would switch to a faster address; or that every name can be
// reached; names counted, not rows; or that the file has no block, with no rows; when
// `through_proxy`, that the browser goes through the system's proxy and the pins serve the
// programs that connect directly), then the columns 名称, hosts 中的地址, 结果, 耗时, 更快的地址:
// one row per (name, address) pair, its result, its handshake's time when it verified, and a
// faster verified address with its time when there is one.
ResultTable CheckTable(std::span<const CheckRow> rows,
                       CheckTableFor shown_in = CheckTableFor::kWindow,
                       bool through_proxy = false);

// Whether the check's `rows` give the update anything to do: a name that fails or a faster
// address.
bool CheckFoundWork(std::span<const CheckRow> rows);

// The table of what an update changed: no summary, the columns 名称, 原地址, 原结果, 新地址,
// 耗时, one row per name it moved.
ResultTable ChangeTable(std::span<const NameChange> changes);

// `table` as text: the summary and a blank line when it has one, then the headers and the
// rows when it has rows, the columns aligned with blanks for a fixed-width font in which a
// Chinese character takes two columns; lines end in CR LF.
Text ResultTableText(const ResultTable& table);

// The check's table as text: ResultTableText of CheckTable.
Text CheckTableText(std::span<const CheckRow> rows,
                   CheckTableFor shown_in = CheckTableFor::kWindow, bool through_proxy = false);

// The check's exit code: kSuccessExitCode when there are rows and every pair of the file's
// block verified, kFailureExitCode otherwise.
int CheckExitCode(std::span<const CheckRow> rows);

}  // namespace hostwick
