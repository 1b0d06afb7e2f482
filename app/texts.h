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
// On the second line instead, when the proof moved that name: its old address's time or why it
// failed, then this, then the new address's time, e.g. "github.com 400 ms → 7 ms".
inline constexpr wchar_t kChangedTo[] = L" → ";
// At the second line's end, around how many names the update moved to another address, e.g.
// "，3 个名称换了地址".
inline constexpr wchar_t kMovedBefore[] = L"，";
inline constexpr wchar_t kMovedAfter[] = L" 个名称换了地址";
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
// A restore with no backup, and a removal from a hosts file with no block: nothing to act on,
// said as information, in the window's label and on the console.
inline constexpr wchar_t kNothingToRestoreMessage[] = L"还没有备份，无可恢复；hosts 文件未改动";
inline constexpr wchar_t kNothingToRemoveMessage[] = L"hosts 文件中没有 GitHub 区块，无可移除";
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

// ---- The automatic runs' record as the window's own row of the features shows it
// (app/feature_row_win.h), e.g. "上次自动更新：1月4日 09:00，已验证 30 个地址，已更新 2 个名称" and,
// on its second line, "网络：CMCC-5G".

// Before the last automatic run's time.
inline constexpr wchar_t kLastAutomaticRunBefore[] = L"上次自动更新：";
// Between the month and the day, and after the day.
inline constexpr wchar_t kMonthAfter[] = L"月";
inline constexpr wchar_t kDayAfter[] = L"日 ";
// Between the time and what the run did.
inline constexpr wchar_t kLastAutomaticRunBetween[] = L"，";
// After the count of addresses that verified.
inline constexpr wchar_t kAutomaticRunVerifiedAfter[] = L" 个地址";
// The run re-proved every pin and wrote nothing; after the count of verified addresses.
inline constexpr wchar_t kAutomaticRunUnchanged[] = L"，未改动";
// The run updated the hosts file; around the count of names it moved to other addresses.
inline constexpr wchar_t kAutomaticRunMovedBefore[] = L"，已更新 ";
inline constexpr wchar_t kAutomaticRunMovedAfter[] = L" 个名称";
// The run updated the hosts file and moved no name.
inline constexpr wchar_t kAutomaticRunUpdated[] = L"，已更新";
// Before the network's name, on the record's second line.
inline constexpr wchar_t kNetworkBefore[] = L"网络：";
// For a network Windows did not name.
inline constexpr wchar_t kNetworkUnknown[] = L"未知";
// The daily update is off and has never run: what turning it on would do.
inline constexpr wchar_t kDailyUpdateOffHint[] = L"未开启。开启后，每天和每次登录后自动检查并更新 hosts 文件";
// The daily update is on and has not run yet.
inline constexpr wchar_t kNoAutomaticRunYet[] = L"尚未自动更新过";
// When the daily update runs, around the time of day, then where the copy is; after
// kDailyUpdateOnMessage and "：" once it has been turned on, and under the window's check box.
inline constexpr wchar_t kDailyScheduleBefore[] = L"每天 ";
inline constexpr wchar_t kDailyScheduleAfter[] = L"和每次登录后运行";
// In place of the time and what comes before it, when the task does not say its time.
inline constexpr wchar_t kDailyScheduleWithoutTime[] = L"每天";
inline constexpr wchar_t kDailyUpdateCopyBefore[] = L"程序的副本：";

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
// What to do next, on the line after a status that says something did not work out: in the
// window, which names the menu's check and the button ...
inline constexpr wchar_t kUnreachableNextStep[] =
    L"请稍后再点“①一键更新”，或用“检查 GitHub 连接”看哪些地址不通";
inline constexpr wchar_t kProofFailedNextStep[] = L"请稍后再点“①一键更新”重试";
// ... and on the console, which names the switches.
inline constexpr wchar_t kUnreachableConsoleNextStep[] =
    L"请稍后再运行 /update，或运行 /check 看哪些地址不通";
inline constexpr wchar_t kProofFailedConsoleNextStep[] = L"请稍后再运行 /update 重试";
// When no direct connection works at all, in both.
inline constexpr wchar_t kNoDirectConnectionNextStep[] =
    L"请检查网络连接或代理设置，然后重试";
// Between names in a sentence.
inline constexpr wchar_t kNameSeparator[] = L"、";
// The console's line of the unverified names: the count, then the names.
inline constexpr wchar_t kUnverifiedBefore[] = L"未验证的名称 ";
inline constexpr wchar_t kUnverifiedAfter[] = L" 个：";
// After the first few of many unverified names, around their whole count.
inline constexpr wchar_t kUnverifiedMoreBefore[] = L" 等 ";
inline constexpr wchar_t kUnverifiedMoreAfter[] = L" 个";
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
// its probe, the handshake's time, and a faster verified address the update would switch to.
inline constexpr wchar_t kCheckNameHeader[] = L"名称";
inline constexpr wchar_t kCheckAddressHeader[] = L"hosts 中的地址";
inline constexpr wchar_t kCheckResultHeader[] = L"结果";
inline constexpr wchar_t kCheckTimeHeader[] = L"耗时";
inline constexpr wchar_t kCheckFasterHeader[] = L"更快的地址";
// The result of a probe whose handshake verified.
inline constexpr wchar_t kProbeVerified[] = L"可连接";
// Around a faster address's time in its column.
inline constexpr wchar_t kFasterTimeBefore[] = L"（";
inline constexpr wchar_t kFasterTimeAfter[] = L"）";
// The check's summary line, above the table: how many names cannot be reached at any of their
// addresses, how many at only some of them, and that the update would switch to a faster
// address, joined by kSummarySeparator; or that all can be.
inline constexpr wchar_t kCheckFailedAfter[] = L" 个名称无法连接";
inline constexpr wchar_t kCheckPartlyFailedAfter[] = L" 个名称的部分地址无法连接";
inline constexpr wchar_t kCheckWouldSwitch[] = L"点“一键更新”可换到更快的地址";
// The same on the console, where there is no button.
inline constexpr wchar_t kCheckWouldSwitchConsole[] = L"运行 Hostwick.exe /update 可换到更快的地址";
inline constexpr wchar_t kSummarySeparator[] = L"；";
inline constexpr wchar_t kCheckAllBefore[] = L"全部 ";
inline constexpr wchar_t kCheckAllAfter[] = L" 个名称都能连接";
// The title of the window that shows the check's table.
inline constexpr wchar_t kCheckWindowTitle[] = L"GitHub 连接检查";
// The check window's buttons: check again, run the update, copy the table as text.
inline constexpr wchar_t kCheckAgainButton[] = L"重新检查";
inline constexpr wchar_t kCheckUpdateButton[] = L"一键更新";
inline constexpr wchar_t kCopyButton[] = L"复制";

// ---- The table of what the latest update changed: one row per name it moved.

// The action that shows it, in the window and in its system menu.
inline constexpr wchar_t kShowChangesText[] = L"查看更改";
// Its window's title.
inline constexpr wchar_t kChangesWindowTitle[] = L"本次更新换了地址的名称";
// Its column headers: the name, its old address and how that did, its new address and time.
inline constexpr wchar_t kChangeOldAddressHeader[] = L"原地址";
inline constexpr wchar_t kChangeOldResultHeader[] = L"原结果";
inline constexpr wchar_t kChangeNewAddressHeader[] = L"新地址";
// Its line when the update moved no name.
inline constexpr wchar_t kNothingChanged[] = L"本次更新没有名称换地址";

// ---- The failure report: one sentence of what failed and what was left as it was, then what
// to do where the program knows, then the details (for a download one line per reason: the
// host, or how many addresses failed alike), and last the number as "（错误 <number>）".

// Before the file that could not be written: the report's first line, then the file's path on a
// line of its own, so that no length of a path leaves the sentence's end alone on a line.
inline constexpr wchar_t kFileRefusedBefore[] = L"无法写入以下文件，hosts 文件未改动：\r\n";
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
// Before the program's own numbers, in place of their bit 29: kNoBackup reads "H-7".
inline constexpr wchar_t kOwnNumberPrefix[] = L"H-";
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
inline constexpr wchar_t kDownloadFailedSentence[] = L"无法下载 hosts 列表，hosts 文件未改动。";
// A code the system gave; its own words follow.
inline constexpr wchar_t kActionFailedSentence[] = L"操作没有完成。";

// The report's sentence for each of the program's own failures: kNameSentence for the entry
// Name of platform/failure_list.h, so that a failure added there without one does not build;
// nullptr where the report composes the sentence itself.
inline constexpr wchar_t kInvalidArgumentSentence[] = L"内容无法处理，hosts 文件未改动。";
inline constexpr wchar_t kCancelledSentence[] = L"操作已取消，hosts 文件未改动。";
inline constexpr wchar_t kAnswerTooLargeSentence[] = L"答复过大，不是 hosts 列表，hosts 文件未改动。";
inline constexpr wchar_t kNoAnswerInTimeSentence[] = L"服务器没有及时答复，hosts 文件未改动。";
inline constexpr wchar_t kHostsFileChangedSentence[] =
    L"更新期间另一个程序两次改动了 hosts 文件；为免覆盖它的改动，hosts 文件未改动。";
inline constexpr wchar_t kAnotherHostwickRunsSentence[] =
    L"另一个 Hostwick 正在运行，本次没有改动 hosts 文件。请关闭它的窗口后重试。";
inline constexpr wchar_t kNoBackupSentence[] = L"还没有备份，无可恢复，hosts 文件未改动。";
inline constexpr wchar_t kOutOfMemorySentence[] = L"内存不足，操作没有完成。";
inline constexpr wchar_t kInternalErrorSentence[] = L"程序内部出错，操作没有完成。";
inline constexpr wchar_t kNoBlockSentence[] = L"没有 GitHub 区块，无可移除，hosts 文件未改动。";
inline constexpr wchar_t kBlockWithoutEndSentence[] =
    L"hosts 文件中的 “# GitHub Host Start” 之后没有 “# GitHub Host End”，hosts 文件未改动。";
// Composed with the program file's path: kProgramReplacedBefore, the path and
// kProgramReplacedAfter.
inline constexpr const wchar_t* kProgramFileReplacedSentence = nullptr;
inline constexpr wchar_t kListTooManyNamesSentence[] =
    L"hosts 列表中的主机名超过 256 个，多于一次检查能验证的数量，hosts 文件未改动。";

// The sentence for each of the program's own numbers, one per entry of the list.
struct OwnFailureSentence {
  long number;
  const wchar_t* sentence;
};
inline constexpr OwnFailureSentence kOwnFailureSentences[] = {
#define HOSTWICK_FAILURE(name, number) {k##name, k##name##Sentence},
#include "platform/failure_list.h"
#undef HOSTWICK_FAILURE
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
    {kListTooManyNames, L"列表中的主机名超过 256 个，多于一次检查能验证的数量"},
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

// The usage: the program's name, then one line for each of kCommandSwitches in their order, the
// switch and what it does joined by "：", then what the exit codes say; lines ending in CR LF and
// short enough for a message box at 144 dpi (about 40 columns, a Chinese character taking two). Nothing in it is aligned with blanks, so that it
// reads the same in a console and in a message box's proportional font. Written out rather
// than built from the table: building it took 11 KB of the program.
// Before the usage, around the argument the program did not understand, on a line of its own.
inline constexpr wchar_t kNotUnderstoodBefore[] = L"无法识别的参数：";
inline constexpr wchar_t kUsageText[] =
    L"用法：Hostwick.exe 参数\r\n"
    L"/update：下载列表并合并到 hosts 文件\r\n"
    L"/refresh：重新检查地址，失效或有更快的才更新\r\n"
    L"/remove：移除 hosts 中的 GitHub 区块\r\n"
    L"/restore：恢复上次改动前的 hosts 文件\r\n"
    L"/check：检查区块中的地址并打印表格\r\n"
    L"/daily on 或 off：开启或关闭每天自动更新\r\n"
    L"\r\n"
    L"不带参数时打开窗口，带参数时不打开。\r\n"
    L"退出代码：成功为 0，失败为 1，\r\n"
    L"无可恢复或无可移除为 3，\r\n"
    L"/check 有名称无法连接时为 1。\r\n";

}  // namespace hostwick
