#pragma once

// Every text the program shows of its own, in Simplified Chinese like its window: the window's
// caption and buttons, the status line, the system menu's items, the failure report's
// sentences, the usage and the console's lines. What the system says of its own codes
// (FormatMessageW, in the user's language) is shown as it is. Each text is written as \u escapes, the text itself in the
// comment above it; the tests spell the texts out on their own, so that a wrong one fails them,
// and the end-to-end runner reads them from here (testing/sandbox/program_facts.py), so each
// stands as "inline constexpr wchar_t <name>[] = L"...";" on lines of its own.

#include "platform/failure_numbers.h"
#include "platform/internet_error_numbers.h"

namespace hostwick {

// ---- The window (Form1): the driver of the end-to-end tests finds it and its buttons by these.

// Two blanks after the name, one at the end.
// "Hostwick  by Tarrowin专版 Pelko "
inline constexpr wchar_t kForm1Caption[] = L"Hostwick  by Tarrowin\u4E13\u7248 Pelko ";
// "①一键更新"
inline constexpr wchar_t kCommand1Caption[] = L"\u2460\u4E00\u952E\u66F4\u65B0";
// "②开始GitHub搜索"
inline constexpr wchar_t kCommand2Caption[] = L"\u2461\u5F00\u59CBGitHub\u641C\u7D22";
// Text1's last line when the block written is longer than Text1 shows, around the count of the
// lines it leaves out.
// "（另有 "
inline constexpr wchar_t kBlockCutBefore[] = L"\uFF08\u53E6\u6709 ";
// " 行未在此显示，已写入 hosts 文件）"
inline constexpr wchar_t kBlockCutAfter[] =
    L" \u884C\u672A\u5728\u6B64\u663E\u793A\uFF0C\u5DF2\u5199\u5165 hosts \u6587\u4EF6\uFF09";
// The status while the list is asked for, before the host being asked.
// "正在下载："
inline constexpr wchar_t kDownloadingPrefix[] = L"\u6B63\u5728\u4E0B\u8F7D\uFF1A";

// ---- The system menu's own items.
// "恢复更新前的 hosts 文件"
inline constexpr wchar_t kRestoreMenuText[] =
    L"\u6062\u590D\u66F4\u65B0\u524D\u7684 hosts \u6587\u4EF6";
// "移除 GitHub 区块"
inline constexpr wchar_t kRemoveBlockMenuText[] = L"\u79FB\u9664 GitHub \u533A\u5757";
// "检查 GitHub 连接"
inline constexpr wchar_t kCheckMenuText[] = L"\u68C0\u67E5 GitHub \u8FDE\u63A5";

// ---- The status line after a command has ended well; the console prints the same line.

// After an update.
// "恭喜成功！记得最好每天更新一下哟~~"
inline constexpr wchar_t kSuccessMessage[] =
    L"\u606D\u559C\u6210\u529F\uFF01\u8BB0\u5F97\u6700\u597D\u6BCF\u5929\u66F4\u65B0\u4E00\u4E0B"
    L"\u54DF~~";
// On a second line after it, what the update measured: around the count of verified
// addresses, then a name and its handshake's time, e.g. "已验证 12 个地址，github.com 18 ms".
// "已验证 "
inline constexpr wchar_t kMeasuredBefore[] = L"\u5DF2\u9A8C\u8BC1 ";
// " 个地址，"
inline constexpr wchar_t kMeasuredAfter[] = L" \u4E2A\u5730\u5740\uFF0C";
// On the line after those, around the count, when the update left lines of the list out.
// "已略去列表中的 "
inline constexpr wchar_t kLeftOutBefore[] = L"\u5DF2\u7565\u53BB\u5217\u8868\u4E2D\u7684 ";
// " 行"
inline constexpr wchar_t kLeftOutAfter[] = L" \u884C";
// After the backup has been put back.
// "已恢复更新前的 hosts 文件"
inline constexpr wchar_t kRestoredMessage[] =
    L"\u5DF2\u6062\u590D\u66F4\u65B0\u524D\u7684 hosts \u6587\u4EF6";
// After the block has been taken out of the hosts file.
// "已移除 GitHub 区块"
inline constexpr wchar_t kRemovedMessage[] = L"\u5DF2\u79FB\u9664 GitHub \u533A\u5757";
// Once the daily update is on.
// "已开启每天自动更新"
inline constexpr wchar_t kDailyUpdateOnMessage[] =
    L"\u5DF2\u5F00\u542F\u6BCF\u5929\u81EA\u52A8\u66F4\u65B0";
// Once it is off.
// "已关闭每天自动更新"
inline constexpr wchar_t kDailyUpdateOffMessage[] =
    L"\u5DF2\u5173\u95ED\u6BCF\u5929\u81EA\u52A8\u66F4\u65B0";

// ---- The system menu's daily item: its label, then its last run when there is one, e.g.
// "每天自动更新（上次：12-21 09:00 成功）" or "…（上次：12-21 09:00 失败 12029）".

// "每天自动更新"
inline constexpr wchar_t kDailyUpdateMenuLabel[] = L"\u6BCF\u5929\u81EA\u52A8\u66F4\u65B0";
// Before the last run's time.
// "（上次："
inline constexpr wchar_t kLastRunBefore[] = L"\uFF08\u4E0A\u6B21\uFF1A";
// After its outcome.
// "）"
inline constexpr wchar_t kLastRunAfter[] = L"\uFF09";
// The run ended with exit code 0.
// "成功"
inline constexpr wchar_t kLastRunSucceeded[] = L"\u6210\u529F";
// The run has not ended yet.
// "运行中"
inline constexpr wchar_t kLastRunStillRunning[] = L"\u8FD0\u884C\u4E2D";
// Before the number the run ended with otherwise.
// "失败 "
inline constexpr wchar_t kLastRunFailedPrefix[] = L"\u5931\u8D25 ";

// ---- The proof of the addresses: the status while it probes, the status and the console's
// line once the update has written, and the check's table and its window.

// The status while the addresses are probed, before their count is known.
// "正在检查地址…"
inline constexpr wchar_t kProvingAddresses[] = L"\u6B63\u5728\u68C0\u67E5\u5730\u5740\u2026";
// Around the count, once it is known.
// "正在检查 "
inline constexpr wchar_t kProvingBefore[] = L"\u6B63\u5728\u68C0\u67E5 ";
// " 个地址…"
inline constexpr wchar_t kProvingAfter[] = L" \u4E2A\u5730\u5740\u2026";
// How every status begins that says the update wrote the hosts file but something did
// not work out.
// "已更新，但"
inline constexpr wchar_t kUpdatedBut[] = L"\u5DF2\u66F4\u65B0\uFF0C\u4F46";
// The proof itself failed; around its number.
// "未能检查地址（错误 "
inline constexpr wchar_t kProofFailedBefore[] =
    L"\u672A\u80FD\u68C0\u67E5\u5730\u5740\uFF08\u9519\u8BEF ";
// "）"
inline constexpr wchar_t kProofFailedAfter[] = L"\uFF09";
// Every probe of every name failed.
// "无法直接连接 GitHub，可能需要代理"
inline constexpr wchar_t kNoDirectConnectionText[] =
    L"\u65E0\u6CD5\u76F4\u63A5\u8FDE\u63A5 GitHub\uFF0C\u53EF\u80FD\u9700\u8981\u4EE3\u7406";
// After the page names with no verified address, joined by kNameSeparator.
// " 无法连接"
inline constexpr wchar_t kPageNamesFailedAfter[] = L" \u65E0\u6CD5\u8FDE\u63A5";
// Between names in a sentence.
// "、"
inline constexpr wchar_t kNameSeparator[] = L"\u3001";
// The console's line of the unverified names: the count, then the names.
// "未验证的名称 "
inline constexpr wchar_t kUnverifiedBefore[] = L"\u672A\u9A8C\u8BC1\u7684\u540D\u79F0 ";
// " 个："
inline constexpr wchar_t kUnverifiedAfter[] = L" \u4E2A\uFF1A";
// Why a probe failed, in the check's table.
// "拒绝连接"
inline constexpr wchar_t kProbeRefused[] = L"\u62D2\u7EDD\u8FDE\u63A5";
// "超时"
inline constexpr wchar_t kProbeTimedOut[] = L"\u8D85\u65F6";
// "证书不符"
inline constexpr wchar_t kProbeWrongCertificate[] = L"\u8BC1\u4E66\u4E0D\u7B26";
// "证书不可信"
inline constexpr wchar_t kProbeUntrustedCertificate[] = L"\u8BC1\u4E66\u4E0D\u53EF\u4FE1";
// "连接被重置"
inline constexpr wchar_t kProbeReset[] = L"\u8FDE\u63A5\u88AB\u91CD\u7F6E";
// A failure of no known kind, around its number.
// "失败（错误 "
inline constexpr wchar_t kProbeFailedBefore[] = L"\u5931\u8D25\uFF08\u9519\u8BEF ";
// "）"
inline constexpr wchar_t kProbeFailedAfter[] = L"\uFF09";
// The check's table when the hosts file has no block.
// "hosts 文件中没有 GitHub 区块"
inline constexpr wchar_t kCheckWithoutBlock[] =
    L"hosts \u6587\u4EF6\u4E2D\u6CA1\u6709 GitHub \u533A\u5757";
// The check's table's column headers: the name, its address in the hosts file, the result of
// its probe, and a faster verified address the update would switch to.
// "名称"
inline constexpr wchar_t kCheckNameHeader[] = L"\u540D\u79F0";
// "hosts 中的地址"
inline constexpr wchar_t kCheckAddressHeader[] = L"hosts \u4E2D\u7684\u5730\u5740";
// "结果"
inline constexpr wchar_t kCheckResultHeader[] = L"\u7ED3\u679C";
// "更快的地址"
inline constexpr wchar_t kCheckFasterHeader[] = L"\u66F4\u5FEB\u7684\u5730\u5740";
// Around a faster address's time in its column.
// "（"
inline constexpr wchar_t kFasterTimeBefore[] = L"\uFF08";
// "）"
inline constexpr wchar_t kFasterTimeAfter[] = L"\uFF09";
// The check's summary line, above the table: how many names cannot be reached, and that the
// update would switch to a faster address, joined by kSummarySeparator; or that all can be.
// " 个名称无法连接"
inline constexpr wchar_t kCheckFailedAfter[] = L" \u4E2A\u540D\u79F0\u65E0\u6CD5\u8FDE\u63A5";
// "点「一键更新」可换到更快的地址"
inline constexpr wchar_t kCheckWouldSwitch[] = L"\u70B9\u300C\u4E00\u952E\u66F4\u65B0\u300D\u53EF\u6362\u5230\u66F4\u5FEB\u7684\u5730\u5740";
// "；"
inline constexpr wchar_t kSummarySeparator[] = L"\uFF1B";
// "全部 "
inline constexpr wchar_t kCheckAllBefore[] = L"\u5168\u90E8 ";
// " 个名称都能连接"
inline constexpr wchar_t kCheckAllAfter[] = L" \u4E2A\u540D\u79F0\u90FD\u80FD\u8FDE\u63A5";
// The title of the window that shows the check's table.
// "GitHub 连接检查"
inline constexpr wchar_t kCheckWindowTitle[] = L"GitHub \u8FDE\u63A5\u68C0\u67E5";

// ---- The failure report: one sentence of what failed and what was left as it was, then what
// to do where the program knows, then the details (for a download one line per reason: the
// host, or how many addresses failed alike), and last the number as "（错误 <number>）".

// Before the file that could not be written, as the report's first line begins.
// "无法写入 "
inline constexpr wchar_t kFileRefusedBefore[] = L"\u65E0\u6CD5\u5199\u5165 ";
// After it.
// "，hosts 文件未改动。"
inline constexpr wchar_t kFileRefusedAfter[] = L"\uFF0Chosts \u6587\u4EF6\u672A\u6539\u52A8\u3002";
// What to do about it: the file is read-only, or security software guards it.
// "请清除该文件的“只读”属性，或在安全软件中允许修改它，然后重试。"
inline constexpr wchar_t kFileRefusedNextStep[] = L"\u8BF7\u6E05\u9664\u8BE5\u6587\u4EF6\u7684\u201C\u53EA\u8BFB\u201D\u5C5E\u6027\uFF0C\u6216\u5728\u5B89\u5168\u8F6F\u4EF6\u4E2D\u5141\u8BB8\u4FEE\u6539\u5B83\uFF0C\u7136\u540E\u91CD\u8BD5\u3002";
// What to do when every address failed the way an unreachable network fails.
// "请检查网络连接或代理设置，然后重试。"
inline constexpr wchar_t kNetworkNextStep[] = L"\u8BF7\u68C0\u67E5\u7F51\u7EDC\u8FDE\u63A5\u6216\u4EE3\u7406\u8BBE\u7F6E\uFF0C\u7136\u540E\u91CD\u8BD5\u3002";
// After the count of addresses that failed alike, before their reason.
// " 个地址"
inline constexpr wchar_t kAddressesCountedAfter[] = L" \u4E2A\u5730\u5740";
// The report's last line, around its number.
// "（错误 "
inline constexpr wchar_t kNumberBefore[] = L"\uFF08\u9519\u8BEF ";
// "）"
inline constexpr wchar_t kNumberAfter[] = L"\uFF09";
// The daily update's refusal of a program file renamed and replaced since the program started,
// around the file's path: "程序文件已被替换：<path> 已不是正在运行的这个程序（它在程序启动后被改名
// 或换成了别的文件），所以没有复制任何文件，也没有开启每天自动更新。"
inline constexpr wchar_t kProgramReplacedBefore[] = L"\u7A0B\u5E8F\u6587\u4EF6\u5DF2\u88AB\u66FF\u6362\uFF1A";
inline constexpr wchar_t kProgramReplacedAfter[] =
    L" \u5DF2\u4E0D\u662F\u6B63\u5728\u8FD0\u884C\u7684\u8FD9\u4E2A\u7A0B\u5E8F\uFF08"
    L"\u5B83\u5728\u7A0B\u5E8F\u542F\u52A8\u540E\u88AB\u6539\u540D\u6216\u6362\u6210\u4E86"
    L"\u522B\u7684\u6587\u4EF6\uFF09\uFF0C\u6240\u4EE5\u6CA1\u6709\u590D\u5236\u4EFB\u4F55"
    L"\u6587\u4EF6\uFF0C\u4E5F\u6CA1\u6709\u5F00\u542F\u6BCF\u5929\u81EA\u52A8\u66F4\u65B0"
    L"\u3002";
// On the console's line in place of the details that no longer fit.
// "…"
inline constexpr wchar_t kMoreDetails[] = L"\u2026";
// Before a number that stands for words nobody has (a try's reason), and alone in a report
// whose text could not be built.
// "错误 "
inline constexpr wchar_t kErrorPrefix[] = L"\u9519\u8BEF ";
// Between a host (or a count of addresses, or what a failure concerns) and its reason.
// "："
inline constexpr wchar_t kLineSeparator[] = L"\uFF1A";
// Every address of the list failed.
// "无法从任何地址下载 hosts 列表，hosts 文件未改动。"
inline constexpr wchar_t kDownloadFailedSentence[] =
    L"\u65E0\u6CD5\u4ECE\u4EFB\u4F55\u5730\u5740\u4E0B\u8F7D hosts \u5217\u8868\uFF0Chosts "
    L"\u6587\u4EF6\u672A\u6539\u52A8\u3002";
// A code the system gave; its own words follow.
// "操作没有完成。"
inline constexpr wchar_t kActionFailedSentence[] = L"\u64CD\u4F5C\u6CA1\u6709\u5B8C\u6210\u3002";

// The sentence for each of the program's own numbers.
struct OwnFailureSentence {
  long number;
  const wchar_t* sentence;
};
inline constexpr OwnFailureSentence kOwnFailureSentences[] = {
    // "内容无法处理，hosts 文件未改动。"
    {kInvalidArgument,
     L"\u5185\u5BB9\u65E0\u6CD5\u5904\u7406\uFF0Chosts \u6587\u4EF6\u672A\u6539\u52A8\u3002"},
    // "操作已取消，hosts 文件未改动。"
    {kCancelled, L"\u64CD\u4F5C\u5DF2\u53D6\u6D88\uFF0Chosts \u6587\u4EF6\u672A\u6539\u52A8\u3002"},
    // "服务器的答复过大，不是 hosts 列表，hosts 文件未改动。"
    {kAnswerTooLarge,
     L"\u670D\u52A1\u5668\u7684\u7B54\u590D\u8FC7\u5927\uFF0C\u4E0D\u662F hosts \u5217"
     L"\u8868\uFF0Chosts \u6587\u4EF6\u672A\u6539\u52A8\u3002"},
    // "服务器没有及时答复，hosts 文件未改动。"
    {kNoAnswerInTime,
     L"\u670D\u52A1\u5668\u6CA1\u6709\u53CA\u65F6\u7B54\u590D\uFF0Chosts \u6587\u4EF6\u672A"
     L"\u6539\u52A8\u3002"},
    // "更新期间另一个程序两次改动了 hosts 文件；为免覆盖它的改动，hosts 文件未改动。"
    {kHostsFileChanged,
     L"\u66F4\u65B0\u671F\u95F4\u53E6\u4E00\u4E2A\u7A0B\u5E8F\u4E24\u6B21\u6539\u52A8\u4E86"
     L" hosts \u6587\u4EF6\uFF1B\u4E3A\u514D\u8986\u76D6\u5B83\u7684\u6539\u52A8\uFF0Chosts"
     L" \u6587\u4EF6\u672A\u6539\u52A8\u3002"},
    // "另一个 Hostwick 正在运行，本次没有改动 hosts 文件。请关闭它的窗口后重试。"
    {kAnotherHostwickRuns,
     L"\u53E6\u4E00\u4E2A Hostwick \u6B63\u5728\u8FD0\u884C\uFF0C\u672C\u6B21\u6CA1\u6709"
     L"\u6539\u52A8 hosts \u6587\u4EF6\u3002\u8BF7\u5173\u95ED\u5B83\u7684\u7A97\u53E3"
     L"\u540E\u91CD\u8BD5\u3002"},
    // "还没有 hosts 文件的备份，无可恢复，hosts 文件未改动。"
    {kNoBackup,
     L"\u8FD8\u6CA1\u6709 hosts \u6587\u4EF6\u7684\u5907\u4EFD\uFF0C\u65E0\u53EF\u6062"
     L"\u590D\uFF0Chosts \u6587\u4EF6\u672A\u6539\u52A8\u3002"},
    // "内存不足，操作没有完成。"
    {kOutOfMemory, L"\u5185\u5B58\u4E0D\u8DB3\uFF0C\u64CD\u4F5C\u6CA1\u6709\u5B8C\u6210\u3002"},
    // "程序内部出错，操作没有完成。"
    {kInternalError,
     L"\u7A0B\u5E8F\u5185\u90E8\u51FA\u9519\uFF0C\u64CD\u4F5C\u6CA1\u6709\u5B8C\u6210\u3002"},
    // "hosts 文件中没有 “# GitHub Host Start” 区块，无可移除，hosts 文件未改动。"
    {kNoBlock,
     L"hosts \u6587\u4EF6\u4E2D\u6CA1\u6709 \u201C# GitHub Host Start\u201D \u533A\u5757"
     L"\uFF0C\u65E0\u53EF\u79FB\u9664\uFF0Chosts \u6587\u4EF6\u672A\u6539\u52A8\u3002"},
    // "hosts 文件中的 “# GitHub Host Start” 之后没有 “# GitHub Host End”，hosts 文件未改动。"
    {kBlockWithoutEnd,
     L"hosts \u6587\u4EF6\u4E2D\u7684 \u201C# GitHub Host Start\u201D \u4E4B\u540E\u6CA1"
     L"\u6709 \u201C# GitHub Host End\u201D\uFF0Chosts \u6587\u4EF6\u672A\u6539\u52A8\u3002"},
};

// ---- The reason on an address's line, after its host, for what is not a code of the system.

// Before the status, for an answer that is not 2xx.
// "服务器答复 HTTP "
inline constexpr wchar_t kHttpStatusReason[] = L"\u670D\u52A1\u5668\u7B54\u590D HTTP ";

// The reason for each of the program's own numbers an address can fail with.
struct OwnAddressReason {
  long number;
  const wchar_t* reason;
};
inline constexpr OwnAddressReason kOwnAddressReasons[] = {
    // "没有及时答复"
    {kNoAnswerInTime, L"\u6CA1\u6709\u53CA\u65F6\u7B54\u590D"},
    // "答复过大，不是 hosts 列表"
    {kAnswerTooLarge, L"\u7B54\u590D\u8FC7\u5927\uFF0C\u4E0D\u662F hosts \u5217\u8868"},
    // "答复不是 hosts 列表（应有 “# GitHub Host Start” 和 “# GitHub Host End” 两行）"
    {kInvalidArgument,
     L"\u7B54\u590D\u4E0D\u662F hosts \u5217\u8868\uFF08\u5E94\u6709 \u201C# GitHub Host St"
     L"art\u201D \u548C \u201C# GitHub Host End\u201D \u4E24\u884C\uFF09"},
    // "已取消"
    {kCancelled, L"\u5DF2\u53D6\u6D88"},
};

// What the report says for the commonest WinINet codes the program's client reports: the
// system's own table has no words for them.
struct NetworkCodeReason {
  long code;
  const wchar_t* reason;
};
inline constexpr NetworkCodeReason kNetworkCodeReasons[] = {
    // "操作超时。"
    {kInternetTimeout, L"\u64CD\u4F5C\u8D85\u65F6\u3002"},
    // "无法解析服务器名称或地址。"
    {kInternetNameNotResolved, L"\u65E0\u6CD5\u89E3\u6790\u670D\u52A1\u5668\u540D\u79F0\u6216\u5730\u5740\u3002"},
    // "无法与服务器建立连接。"
    {kInternetCannotConnect, L"\u65E0\u6CD5\u4E0E\u670D\u52A1\u5668\u5EFA\u7ACB\u8FDE\u63A5\u3002"},
    // "与服务器的连接意外中断。"
    {kInternetConnectionAborted, L"\u4E0E\u670D\u52A1\u5668\u7684\u8FDE\u63A5\u610F\u5916\u4E2D\u65AD\u3002"},
    // "与服务器的连接被重置。"
    {kInternetConnectionReset, L"\u4E0E\u670D\u52A1\u5668\u7684\u8FDE\u63A5\u88AB\u91CD\u7F6E\u3002"},
    // "服务器的证书已过期或尚未生效。"
    {kInternetCertificateExpired, L"\u670D\u52A1\u5668\u7684\u8BC1\u4E66\u5DF2\u8FC7\u671F\u6216\u5C1A\u672A\u751F\u6548\u3002"},
    // "服务器的证书与主机名不符。"
    {kInternetCertificateWrongName, L"\u670D\u52A1\u5668\u7684\u8BC1\u4E66\u4E0E\u4E3B\u673A\u540D\u4E0D\u7B26\u3002"},
    // "服务器的证书由不受信任的机构颁发。"
    {kInternetUntrustedAuthority, L"\u670D\u52A1\u5668\u7684\u8BC1\u4E66\u7531\u4E0D\u53D7\u4FE1\u4EFB\u7684\u673A\u6784\u9881\u53D1\u3002"},
    // "服务器返回了无效或无法识别的答复。"
    {kInternetInvalidResponse, L"\u670D\u52A1\u5668\u8FD4\u56DE\u4E86\u65E0\u6548\u6216\u65E0\u6CD5\u8BC6\u522B\u7684\u7B54\u590D\u3002"},
    // "安全通道出错。"
    {kInternetChannelError, L"\u5B89\u5168\u901A\u9053\u51FA\u9519\u3002"},
};

// ---- The command line.

// The usage: one line for each of kCommandSwitches in their order, the switch and what it does
// joined by "：", then what the exit codes say; lines ending in CR LF and within a console's 80
// columns (a Chinese character takes two). Nothing in it is aligned with blanks, so that it
// reads the same in a console and in a message box's proportional font. Written out rather
// than built from the table: building it took 11 KB of the program.
//
//   用法：
//   Hostwick.exe /update：下载列表并合并到 hosts 文件
//   Hostwick.exe /remove：从 hosts 文件中移除 GitHub 区块
//   Hostwick.exe /restore：把 hosts 文件恢复到最近一次改动之前
//   Hostwick.exe /check：从本机检查区块中的地址并打印表格
//   Hostwick.exe /daily on 或 /daily off：开启或关闭任务计划程序的每天自动更新
//
//   不带参数时打开窗口。带参数时不打开窗口，
//   成功时退出代码为 0，失败时为 1（/check：有名称失败时为 1）。
inline constexpr wchar_t kUsageText[] =
    L"\u7528\u6CD5\uFF1A\r\n"
    L"Hostwick.exe /update\uFF1A\u4E0B\u8F7D\u5217\u8868\u5E76\u5408\u5E76\u5230 hosts \u6587\u4EF6\r\n"
    L"Hostwick.exe /remove\uFF1A\u4ECE hosts \u6587\u4EF6\u4E2D\u79FB\u9664 GitHub \u533A\u5757\r\n"
    L"Hostwick.exe /restore\uFF1A\u628A hosts \u6587\u4EF6\u6062\u590D\u5230\u6700\u8FD1\u4E00\u6B21\u6539\u52A8\u4E4B\u524D\r\n"
    L"Hostwick.exe /check\uFF1A\u4ECE\u672C\u673A\u68C0\u67E5\u533A\u5757\u4E2D\u7684\u5730\u5740\u5E76\u6253\u5370\u8868\u683C\r\n"
    L"Hostwick.exe /daily on \u6216 /daily off\uFF1A\u5F00\u542F\u6216\u5173\u95ED\u4EFB\u52A1\u8BA1\u5212\u7A0B\u5E8F\u7684\u6BCF\u5929\u81EA\u52A8\u66F4\u65B0\r\n"
    L"\r\n"
    L"\u4E0D\u5E26\u53C2\u6570\u65F6\u6253\u5F00\u7A97\u53E3\u3002\u5E26\u53C2\u6570\u65F6\u4E0D\u6253\u5F00\u7A97\u53E3\uFF0C\r\n"
    L"\u6210\u529F\u65F6\u9000\u51FA\u4EE3\u7801\u4E3A 0\uFF0C\u5931\u8D25\u65F6\u4E3A 1\uFF08/check\uFF1A\u6709\u540D\u79F0\u5931\u8D25\u65F6\u4E3A 1\uFF09\u3002\r\n";

}  // namespace hostwick
