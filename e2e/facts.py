"""What the cases know: the program's facts, read from its sources through
testing/sandbox/program_facts.py, the sandbox's names and addresses, the lists the test servers
serve, and the patterns the program's texts make."""

import re
import sys
from pathlib import Path
from urllib.parse import urlsplit

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent
FIXTURES = HERE / "fixtures"
TOOLKIT = SOURCE / "testing" / "sandbox"
sys.path.insert(0, str(TOOLKIT))
import program_facts  # noqa: E402  (testing/sandbox/program_facts.py)

# The addresses the list is asked at, in the program's order (download/hosts_list_addresses.h),
# each host on a loopback address of its own, where a case may start a server of its own:
# host -> (address, path).
MIRRORS = {
    urlsplit(url).hostname: ("127.0.0.%d" % number, urlsplit(url).path)
    for number, url in enumerate(program_facts.list_addresses(), start=1)
}
# The address asked first, and the one asked once it fails.
CDN, SECOND_MIRROR = list(MIRRORS)[:2]
SANDBOX_HOSTS = (b"127.0.0.1 localhost\n127.0.0.1 github.com\n" + b"".join(
    b"%s %s\n" % (address.encode(), host.encode()) for host, (address, _) in MIRRORS.items()))

# The program's own failure numbers (platform/failure_list.h), and its texts (app/texts.h):
# the report's sentence for each own number, and the reason on an address's line.
FAILURE = program_facts.failure_numbers()
INTERNET = program_facts.internet_errors()  # the WinINet codes the program's client reports
TEXT = program_facts.texts()
OWN_SENTENCE = program_facts.own_sentences()
ADDRESS_REASON = program_facts.address_reasons()
# The window's own system menu items, after a separator at the menu's end, and their ids
# (app/system_menu_ids.h).
MENU = program_facts.menu_ids()

SUCCESS_MESSAGE = "\u606d\u559c\u6210\u529f\uff01\u8bb0\u5f97\u6700\u597d\u6bcf\u5929\u66f4\u65b0\u4e00\u4e0b\u54df~~"
# A name's move on the success's second line: its old address's time or why it failed, then
# the new one's time, "<name> 400 ms → 7 ms".
MOVED = r"[a-z0-9.-]+ (?:[0-9]+ ms|[^\r\n ]+)" + re.escape(TEXT["kChangedTo"]) + r"[0-9]+ ms"
# The names moved, at the line's end: "，N 个名称换了地址".
MOVED_COUNT = re.escape(TEXT["kMovedBefore"]) + r"[1-9][0-9]*" + re.escape(TEXT["kMovedAfter"])
# The success's second line, what the update measured: "已验证 N 个地址，<name> <time> ms", or
# the measured name's move; then how many names moved, when any did.
MEASURED = ("(?:" + re.escape(TEXT["kMeasuredBefore"]) + r"[1-9][0-9]*" +
            re.escape(TEXT["kMeasuredAfter"]) + r"[a-z0-9.-]+ [0-9]+ ms|" + MOVED + ")(?:" +
            MOVED_COUNT + ")?")
# The tip after an update that succeeded, and /update's console line (its line breaks as the
# console keeps them).
SUCCESS_TIP = re.escape(SUCCESS_MESSAGE) + r"\r\n" + MEASURED
# /update's table of the names it moved, after its lines: the headers, then a row per name.
CHANGE_HEADERS = r"\s+".join(re.escape(TEXT[name]) for name in (
    "kCheckNameHeader", "kChangeOldAddressHeader", "kChangeOldResultHeader",
    "kChangeNewAddressHeader", "kCheckTimeHeader"))
SUCCESS_LINE = (re.escape(SUCCESS_MESSAGE) + r"\r?" + MEASURED + "(?:" + r"\r?" + CHANGE_HEADERS +
                r".*)?")
RESTORED_MESSAGE = "\u5df2\u6062\u590d\u66f4\u65b0\u524d\u7684 hosts \u6587\u4ef6"
REMOVED_MESSAGE = "\u5df2\u79fb\u9664 GitHub \u533a\u5757"
FLUSH_COMMAND = '"C:\\windows\\system32\\ipconfig.exe" /flushdns'
SEARCH_COMMAND = "Rundll32.exe url.dll, FileProtocolHandler https://github.com/search?q=&type="
SYSTEM_FOLDER = "C:\\windows\\system32"
SW_SHOWNORMAL = 1
SW_SHOWMINIMIZED = 2
STARTF_USESHOWWINDOW = 1
ERROR_ACCESS_DENIED = 5
ERROR_MOD_NOT_FOUND = 126
ERROR_PROC_NOT_FOUND = 127
ERROR_CANT_ACCESS_FILE = 1920  # Win32's, which the program gives for a link where its copy would go
# " （错误 <number>）", how the report and a failure's console line end.
NUMBER_LINE = TEXT["kNumberBefore"] + "%s" + TEXT["kNumberAfter"]
OWN_NUMBER_BIT = 0x20000000  # platform/failure_numbers.h


def number_text(number):
    """`number` as the program shows it: one of its own (bit 29 set) as "H-" and the rest,
    any other in decimal."""
    if number > 0 and number & ~(OWN_NUMBER_BIT - 1) == OWN_NUMBER_BIT:
        return TEXT["kOwnNumberPrefix"] + str(number - OWN_NUMBER_BIT)
    return str(number)


INVALID_ARGUMENT = FAILURE["kInvalidArgument"]  # input the program cannot work with
NO_BACKUP = FAILURE["kNoBackup"]  # a restore without a backup

# The window menu's 每天自动更新, and what the label says after turning it on and off.
DAILY_COMMAND = MENU["kDailyUpdateMenuId"]
DAILY_ON = "\u5df2\u5f00\u542f\u6bcf\u5929\u81ea\u52a8\u66f4\u65b0"
DAILY_OFF = "\u5df2\u5173\u95ed\u6bcf\u5929\u81ea\u52a8\u66f4\u65b0"
# Once on, the label says when the task runs, "已开启每天自动更新：每天 09:00 和每次登录后运行";
# the console says that and, on a second line, where the copy is.
DAILY_ON_TIP = (re.escape(DAILY_ON + "\uff1a" + TEXT["kDailyScheduleBefore"]) +
                r"[0-9]{2}:[0-9]{2} " + re.escape(TEXT["kDailyScheduleAfter"]))
DAILY_ON_LINE = DAILY_ON_TIP + r"\r?" + re.escape(
    TEXT["kDailyUpdateCopyBefore"] + "C:\\Program Files\\Hostwick\\Hostwick.exe")
# The task's command, which each automatic run leaves its record from.
TASK_ARGUMENT = "/refresh"
RESTORE_MENU_ID, REMOVE_MENU_ID = MENU["kRestoreMenuId"], MENU["kRemoveBlockMenuId"]
CHECK_MENU_ID = MENU["kCheckMenuId"]
# 每天自动更新 comes last, after them.
RESTORE_KEYS, REMOVE_KEYS = "end,up,up,return", "end,up,return"
# The one account Wine 8 has: every file's owner, with full control.
WINE_USER_SID = "S-1-5-21-0-0-0-1000"
# 程序文件已被替换, how the program says its file is no longer the one it runs from.
PROGRAM_FILE_SWAPPED = "\u7a0b\u5e8f\u6587\u4ef6\u5df2\u88ab\u66ff\u6362"

# The list's addresses (fixtures/list.txt), each serving the GitHub names under the test
# authority: the world every case runs in unless it makes its own, where the update proves the
# list's addresses as it would on a healthy network.
LIST_ADDRESSES = {"github.com": "140.82.112.3", "raw.githubusercontent.com": "185.199.108.133",
                  "github.global.ssl.fastly.net": "151.101.1.194"}
# An address DNS offers for github.com in the proof's worlds.
DNS_ADDRESS = "20.205.243.166"
# How every tip begins that says the file was written but not every address proven.
UPDATED_BUT = TEXT["kUpdatedBut"]
# Every probe failed.
NO_DIRECT_CONNECTION = UPDATED_BUT + TEXT["kNoDirectConnectionText"]
# After the names that failed, and between them.
CANNOT_CONNECT = TEXT["kPageNamesFailedAfter"]
NAME_SEPARATOR = TEXT["kNameSeparator"]
# The check's reasons, and what stands before a faster address.
REFUSED, TIMED_OUT = TEXT["kProbeRefused"], TEXT["kProbeTimedOut"]
WRONG_CERTIFICATE, RESET = TEXT["kProbeWrongCertificate"], TEXT["kProbeReset"]
# The check's column headers, the line above its rows.
CHECK_HEADERS = (re.escape(TEXT["kCheckNameHeader"]) + r"\s+" + re.escape(TEXT["kCheckAddressHeader"]) +
                 r"\s+" + re.escape(TEXT["kCheckResultHeader"]) + r"\s+" +
                 re.escape(TEXT["kCheckTimeHeader"]) + r"\s+" + re.escape(TEXT["kCheckFasterHeader"]))
# The summary above them while github.com's address fails and a faster one verified.
CHECK_FAILING = "1" + re.escape(TEXT["kCheckFailedAfter"] + TEXT["kSummarySeparator"] +
                                TEXT["kCheckWouldSwitch"])
# The same on the console, which names /update where the window names its button.
CHECK_FAILING_CONSOLE = "1" + re.escape(TEXT["kCheckFailedAfter"] + TEXT["kSummarySeparator"] +
                                        TEXT["kCheckWouldSwitchConsole"])


def fixture(name):
    return (FIXTURES / name).read_bytes()


# The lists the test servers answer with.
LIST = {"status": 200, "body_file": str(FIXTURES / "list.txt")}
CLEANED = fixture("list.cleaned.txt")
NOT_FOUND = {"status": 404, "body": "Not Found"}


def appended(before):
    """The hosts file `before` after an update of list.txt added its block."""
    return before + b"\r\n" + CLEANED + b"\r\n"


def failure_line(number, sentence):
    """The pattern of a failure's console line: `sentence` (a pattern) first, the number last."""
    return sentence + "(?: .*)? " + re.escape(NUMBER_LINE % number_text(number))


def own_failure_line(name):
    """The console line of the program's own failure `name` (platform/failure_list.h)."""
    return failure_line(FAILURE[name], re.escape(OWN_SENTENCE[FAILURE[name]]))


def address_line(host, reason):
    """The pattern of the report's whole line for `host`, failed for `reason` (a pattern)."""
    return "(?m)^" + re.escape(host + TEXT["kLineSeparator"]) + reason + r"\r?$"


def counted_line(count, reason, multiline=True):
    """The pattern of the report's line for `count` addresses that failed for `reason`; without
    `multiline`, for joining after another pattern that sets the flag."""
    return ("(?m)^" if multiline else "^") + re.escape("%d%s%s" % (count, TEXT["kAddressesCountedAfter"],
                                           TEXT["kLineSeparator"])) + reason + r"\r?$"


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")
