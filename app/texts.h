#pragma once

// Every text the program shows of its own, in Simplified Chinese like its window: the window's
// caption and buttons, the status line, the system menu's items, the failure report's
// sentences, the usage and the console's lines. What the system says of its own codes
// (FormatMessageW, in the user's language) is shown as it is. Each text is written as itself,
// in UTF-8, which the build tells the compilers (CMakeLists.txt); texts_test.cpp checks the
// code units of a few of them, so that a mis-decoded source fails it. The other tests spell the
// texts out on their own, so that a wrong one fails them, and the end-to-end runner reads them
// from here (testing/sandbox/program_facts.py), so each stands as
// "inline constexpr wchar_t <name>[] = L"...";" on lines of its own.

#include "net/internet_error_numbers.h"
#include "platform/failure_numbers.h"

namespace hostwick {

// ---- The window (Form1): the driver of the end-to-end tests finds it and its buttons by these.

// Two blanks after the name, one at the end.
inline constexpr wchar_t kForm1Caption[] = L"Hostwick  by Tarrowin专版 Pelko ";
inline constexpr wchar_t kCommand1Caption[] = L"①一键更新";
inline constexpr wchar_t kCommand2Caption[] = L"②开始GitHub搜索";
// Text1's last line when the block written is longer than Text1 shows, around the count of the
// lines it leaves out.
inline constexpr wchar_t kBlockCutBefore[] = L"（另有 ";
inline constexpr wchar_t kBlockCutAfter[] = L" 行未在此显示，已写入 hosts 文件）";
// The status while the list is asked for, before the host being asked.
inline constexpr wchar_t kDownloadingPrefix[] = L"正在下载：";

// ---- The system menu's own items.
inline constexpr wchar_t kRestoreMenuText[] = L"恢复更新前的 hosts 文件";
inline constexpr wchar_t kRemoveBlockMenuText[] = L"移除 GitHub 区块";
inline constexpr wchar_t kCheckMenuText[] = L"检查 GitHub 连接";

// ---- The status line after a command has ended well; the console prints the same line.

// After an update.
inline constexpr wchar_t kSuccessMessage[] = L"恭喜成功！记得最好每天更新一下哟~~";
// On a second line after it, what the update measured: around the count of verified
// addresses, then a name and its handshake's time, e.g. "已验证 12 个地址，github.com 18 ms".
inline constexpr wchar_t kMeasuredBefore[] = L"已验证 ";
inline constexpr wchar_t kMeasuredAfter[] = L" 个地址，";
// On the line after those, around the count, when the update left lines of the list out.
inline constexpr wchar_t kLeftOutBefore[] = L"已略去列表中的 ";
inline constexpr wchar_t kLeftOutAfter[] = L" 行";
// After a re-proof that found every page name's address still working here: nothing changed.
inline constexpr wchar_t kRefreshUnchangedMessage[] = L"GitHub 的地址在当前网络仍然可用，hosts 文件未改动";
// On the line after an update's or a re-proof's message, and after the check's summary, when
// the system's proxy settings send GitHub's pages through a proxy. Short enough for one line of
// the window's label, which shows two.
inline constexpr wchar_t kThroughProxyNote[] = L"浏览器走代理，hosts 仅对直连生效";
// After the backup has been put back.
inline constexpr wchar_t kRestoredMessage[] = L"已恢复更新前的 hosts 文件";
// After the block has been taken out of the hosts file.
inline constexpr wchar_t kRemovedMessage[] = L"已移除 GitHub 区块";
// Once the daily update is on.
inline constexpr wchar_t kDailyUpdateOnMessage[] = L"已开启每天自动更新";
// Once it is off.
inline constexpr wchar_t kDailyUpdateOffMessage[] = L"已关闭每天自动更新";

// ---- The system menu's daily item: its label, then its last run when there is one, e.g.
// "每天自动更新（上次：12-21 09:00 成功）" or "…（上次：12-21 09:00 失败 12029）".

inline constexpr wchar_t kDailyUpdateMenuLabel[] = L"每天自动更新";
// Before the last run's time.
inline constexpr wchar_t kLastRunBefore[] = L"（上次：";
// After its outcome.
inline constexpr wchar_t kLastRunAfter[] = L"）";
// The run ended with exit code 0.
inline constexpr wchar_t kLastRunSucceeded[] = L"成功";
// The run has not ended yet.
inline constexpr wchar_t kLastRunStillRunning[] = L"运行中";
// Before the number the run ended with otherwise.
inline constexpr wchar_t kLastRunFailedPrefix[] = L"失败 ";

// ---- The proof of the addresses: the status while it probes, the status and the console's
// line once the update has written, and the check's table and its window.

// The status while the addresses are probed, before their count is known.
inline constexpr wchar_t kProvingAddresses[] = L"正在检查地址…";
// Around the count, once it is known.
inline constexpr wchar_t kProvingBefore[] = L"正在检查 ";
inline constexpr wchar_t kProvingAfter[] = L" 个地址…";
// How every status begins that says the update wrote the hosts file but something did
// not work out.
inline constexpr wchar_t kUpdatedBut[] = L"已更新，但";
// The proof itself failed; around its number.
inline constexpr wchar_t kProofFailedBefore[] = L"未能检查地址（错误 ";
inline constexpr wchar_t kProofFailedAfter[] = L"）";
// Every probe of every name failed.
inline constexpr wchar_t kNoDirectConnectionText[] = L"无法直接连接 GitHub，可能需要代理";
// After the page names with no verified address, joined by kNameSeparator.
inline constexpr wchar_t kPageNamesFailedAfter[] = L" 无法连接";
// Between names in a sentence.
inline constexpr wchar_t kNameSeparator[] = L"、";
// The console's line of the unverified names: the count, then the names.
inline constexpr wchar_t kUnverifiedBefore[] = L"未验证的名称 ";
inline constexpr wchar_t kUnverifiedAfter[] = L" 个：";
// Why a probe failed, in the check's table.
inline constexpr wchar_t kProbeRefused[] = L"拒绝连接";
inline constexpr wchar_t kProbeTimedOut[] = L"超时";
inline constexpr wchar_t kProbeWrongCertificate[] = L"证书不符";
inline constexpr wchar_t kProbeUntrustedCertificate[] = L"证书不可信";
inline constexpr wchar_t kProbeReset[] = L"连接被重置";
// A failure of no known kind, around its number.
inline constexpr wchar_t kProbeFailedBefore[] = L"失败（错误 ";
inline constexpr wchar_t kProbeFailedAfter[] = L"）";
// The check's table when the hosts file has no block.
inline constexpr wchar_t kCheckWithoutBlock[] = L"hosts 文件中没有 GitHub 区块";
// The check's table's column headers: the name, its address in the hosts file, the result of
// its probe, and a faster verified address the update would switch to.
inline constexpr wchar_t kCheckNameHeader[] = L"名称";
inline constexpr wchar_t kCheckAddressHeader[] = L"hosts 中的地址";
inline constexpr wchar_t kCheckResultHeader[] = L"结果";
inline constexpr wchar_t kCheckFasterHeader[] = L"更快的地址";
// Around a faster address's time in its column.
inline constexpr wchar_t kFasterTimeBefore[] = L"（";
inline constexpr wchar_t kFasterTimeAfter[] = L"）";
// The check's summary line, above the table: how many names cannot be reached, and that the
// update would switch to a faster address, joined by kSummarySeparator; or that all can be.
inline constexpr wchar_t kCheckFailedAfter[] = L" 个名称无法连接";
inline constexpr wchar_t kCheckWouldSwitch[] = L"点「一键更新」可换到更快的地址";
inline constexpr wchar_t kSummarySeparator[] = L"；";
inline constexpr wchar_t kCheckAllBefore[] = L"全部 ";
inline constexpr wchar_t kCheckAllAfter[] = L" 个名称都能连接";
// The title of the window that shows the check's table.
inline constexpr wchar_t kCheckWindowTitle[] = L"GitHub 连接检查";

// ---- The failure report: one sentence of what failed and what was left as it was, then what
// to do where the program knows, then the details (for a download one line per reason: the
// host, or how many addresses failed alike), and last the number as "（错误 <number>）".

// Before the file that could not be written, as the report's first line begins.
inline constexpr wchar_t kFileRefusedBefore[] = L"无法写入 ";
// After it.
inline constexpr wchar_t kFileRefusedAfter[] = L"，hosts 文件未改动。";
// What to do about it: the file is read-only, or security software guards it.
inline constexpr wchar_t kFileRefusedNextStep[] =
    L"请清除该文件的“只读”属性，或在安全软件中允许修改它，然后重试。";
// What to do when every address failed the way an unreachable network fails.
inline constexpr wchar_t kNetworkNextStep[] = L"请检查网络连接或代理设置，然后重试。";
// After the count of addresses that failed alike, before their reason.
inline constexpr wchar_t kAddressesCountedAfter[] = L" 个地址";
// The report's last line, around its number.
inline constexpr wchar_t kNumberBefore[] = L"（错误 ";
inline constexpr wchar_t kNumberAfter[] = L"）";
// The daily update's refusal of a program file renamed and replaced since the program started,
// around the file's path.
inline constexpr wchar_t kProgramReplacedBefore[] = L"程序文件已被替换：";
inline constexpr wchar_t kProgramReplacedAfter[] =
    L" 已不是正在运行的这个程序（它在程序启动后被改名或换成了"
    L"别的文件），所以没有复制任何文件，也没有开启每天自动更新。";
// On the console's line in place of the details that no longer fit.
inline constexpr wchar_t kMoreDetails[] = L"…";
// Before a number that stands for words nobody has (a try's reason), and alone in a report
// whose text could not be built.
inline constexpr wchar_t kErrorPrefix[] = L"错误 ";
// Between a host (or a count of addresses, or what a failure concerns) and its reason.
inline constexpr wchar_t kLineSeparator[] = L"：";
// Every address of the list failed.
inline constexpr wchar_t kDownloadFailedSentence[] =
    L"无法从任何地址下载 hosts 列表，hosts 文件未改动。";
// A code the system gave; its own words follow.
inline constexpr wchar_t kActionFailedSentence[] = L"操作没有完成。";

// The sentence for each of the program's own numbers.
struct OwnFailureSentence {
  long number;
  const wchar_t* sentence;
};
inline constexpr OwnFailureSentence kOwnFailureSentences[] = {
    {kInvalidArgument, L"内容无法处理，hosts 文件未改动。"},
    {kCancelled, L"操作已取消，hosts 文件未改动。"},
    {kAnswerTooLarge, L"服务器的答复过大，不是 hosts 列表，hosts 文件未改动。"},
    {kNoAnswerInTime, L"服务器没有及时答复，hosts 文件未改动。"},
    {kHostsFileChanged,
     L"更新期间另一个程序两次改动了 hosts 文件；为免覆盖它的改动，hosts 文件未改动。"},
    {kAnotherHostwickRuns,
     L"另一个 Hostwick 正在运行，本次没有改动 hosts 文件。请关闭它的窗口后重试。"},
    {kNoBackup, L"还没有 hosts 文件的备份，无可恢复，hosts 文件未改动。"},
    {kOutOfMemory, L"内存不足，操作没有完成。"},
    {kInternalError, L"程序内部出错，操作没有完成。"},
    {kNoBlock, L"hosts 文件中没有 “# GitHub Host Start” 区块，无可移除，hosts 文件未改动。"},
    {kBlockWithoutEnd,
     L"hosts 文件中的 “# GitHub Host Start” 之后没有 “# GitHub Host End”，hosts 文件未改动。"},
};

// ---- The reason on an address's line, after its host, for what is not a code of the system.

// Before the status, for an answer that is not 2xx.
inline constexpr wchar_t kHttpStatusReason[] = L"服务器答复 HTTP ";

// The reason for each of the program's own numbers an address can fail with.
struct OwnAddressReason {
  long number;
  const wchar_t* reason;
};
inline constexpr OwnAddressReason kOwnAddressReasons[] = {
    {kNoAnswerInTime, L"没有及时答复"},
    {kAnswerTooLarge, L"答复过大，不是 hosts 列表"},
    {kInvalidArgument,
     L"答复不是 hosts 列表（应有 “# GitHub Host Start” 和 “# GitHub Host End” 两行）"},
    {kCancelled, L"已取消"},
};

// What the report says for the commonest WinINet codes the program's client reports: the
// system's own table has no words for them.
struct NetworkCodeReason {
  long code;
  const wchar_t* reason;
};
inline constexpr NetworkCodeReason kNetworkCodeReasons[] = {
    {kInternetTimeout, L"操作超时。"},
    {kInternetNameNotResolved, L"无法解析服务器名称或地址。"},
    {kInternetCannotConnect, L"无法与服务器建立连接。"},
    {kInternetConnectionAborted, L"与服务器的连接意外中断。"},
    {kInternetConnectionReset, L"与服务器的连接被重置。"},
    {kInternetCertificateExpired, L"服务器的证书已过期或尚未生效。"},
    {kInternetCertificateWrongName, L"服务器的证书与主机名不符。"},
    {kInternetUntrustedAuthority, L"服务器的证书由不受信任的机构颁发。"},
    {kInternetInvalidResponse, L"服务器返回了无效或无法识别的答复。"},
    {kInternetChannelError, L"安全通道出错。"},
};

// ---- The command line.

// The usage: one line for each of kCommandSwitches in their order, the switch and what it does
// joined by "：", then what the exit codes say; lines ending in CR LF and within a console's 80
// columns (a Chinese character takes two). Nothing in it is aligned with blanks, so that it
// reads the same in a console and in a message box's proportional font. Written out rather
// than built from the table: building it took 11 KB of the program.
inline constexpr wchar_t kUsageText[] =
    L"用法：\r\n"
    L"Hostwick.exe /update：下载列表并合并到 hosts 文件\r\n"
    L"Hostwick.exe /remove：从 hosts 文件中移除 GitHub 区块\r\n"
    L"Hostwick.exe /restore：把 hosts 文件恢复到最近一次改动之前\r\n"
    L"Hostwick.exe /check：从本机检查区块中的地址并打印表格\r\n"
    L"Hostwick.exe /refresh：重新检查区块中的地址，失效或有更快的地址时才更新\r\n"
    L"Hostwick.exe /daily on 或 /daily off：开启或关闭任务计划程序的每天自动更新\r\n"
    L"\r\n"
    L"不带参数时打开窗口。带参数时不打开窗口，\r\n"
    L"成功时退出代码为 0，失败时为 1（/check：有名称失败时为 1）。\r\n";

}  // namespace hostwick
