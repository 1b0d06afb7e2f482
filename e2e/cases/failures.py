"""Updates that fail: the failure report's text and number, a hosts file left as it was, and
nothing started; a read-only hosts file and its 重试; a system32 whose DLL is broken."""

import re
from dataclasses import dataclass, field
from typing import Optional

from checks import (check, check_flush_launched, check_hosts, check_list_requests,
                    check_no_host_twice, check_peak)
from driver_steps import close_and_expect_exit_zero, expect_failure_exit, expect_failure_report
from facts import (ADDRESS_REASON, CDN, ERROR_ACCESS_DENIED, ERROR_MOD_NOT_FOUND,
                   ERROR_PROC_NOT_FOUND, FAILURE, FIXTURES, INTERNET, INVALID_ARGUMENT, LIST,
                   MIRRORS, NOT_FOUND, NUMBER_LINE, OWN_SENTENCE, SUCCESS_MESSAGE, TEXT,
                   address_line, appended, counted_line, fixture, number_text)
from cases.common import table_cases


@dataclass
class FailedUpdate:
    """An update that must end in the failure report, the hosts file as it was, nothing
    started and a non-zero exit."""
    # The failure's number, and a pattern the report's text must match.
    number: int
    report_pattern: str
    # The test servers: host -> the keywords of Sandbox.serve (answer=, certificate=, mode=).
    servers: dict = field(default_factory=dict)
    # The hosts file the update starts from, a fixture's name (None: Wine's own).
    hosts: Optional[str] = None
    # How many requests the CDN's server must have seen (None: not looked at).
    requests: Optional[int] = None
    # More patterns the report's text must hold.
    report_holds: tuple = ()
    # The driver's bound on each wait, the most the report may take to come, and the most the
    # program's working set may have been at its peak (None: the defaults, not looked at).
    timeout_ms: Optional[int] = None
    within_ms: Optional[int] = None
    peak_bound: Optional[int] = None


def http_status(answer):
    """The CDN answers with an HTTP status other than 200: the report gives it as the number
    and on the CDN's line."""
    status = answer["status"]
    return FailedUpdate(status, address_line(CDN, re.escape(TEXT["kHttpStatusReason"] + str(status))),
                        servers={CDN: {"answer": answer}}, requests=1)


def every_address(**server):
    return {host: server for host in MIRRORS}


FAILED_UPDATES = {
    "http-404": http_status(NOT_FOUND),
    "http-500": http_status({"status": 500, "body": "Internal Server Error"}),
    "no-markers": FailedUpdate(
        INVALID_ARGUMENT, r"GitHub Host Start", requests=1, servers={CDN: {"answer": {
            "status": 200, "body_file": str(FIXTURES / "list.no-markers.txt")}}}),
    # The system's words, or the program's where wininet.dll has none (as under Wine). The TLS
    # handshake fails before any request is made.
    "untrusted-certificate": FailedUpdate(
        INTERNET["kInternetUntrustedAuthority"], address_line(CDN, r".*(certificat|证书).*"),
        servers={CDN: {"answer": LIST, "certificate": "untrusted"}}, requests=0),
    # No server at all: every address fails alike, said once, the addresses counted, and what
    # to do.
    "no-server": FailedUpdate(
        INTERNET["kInternetCannotConnect"],
        "(?m)" + re.escape(TEXT["kNetworkNextStep"]) + r"\r\n\r\n" +
        counted_line(len(MIRRORS), r".*\u8fde\u63a5.*", multiline=False), requests=0),
    # A block without its end marker gives the report and leaves the file alone.
    "no-end-marker": FailedUpdate(
        FAILURE["kBlockWithoutEnd"], re.escape(OWN_SENTENCE[FAILURE["kBlockWithoutEnd"]]),
        servers={CDN: {"answer": LIST}}, hosts="hosts.no-end-marker.txt", requests=1),
    # An answer without end is refused at 2 MiB: the report within 30 s, memory bounded.
    "endless-body": FailedUpdate(
        FAILURE["kAnswerTooLarge"],
        address_line(CDN, re.escape(ADDRESS_REASON[FAILURE["kAnswerTooLarge"]])),
        servers={CDN: {"answer": {"status": 200, "endless": True}}},
        within_ms=30000, peak_bound=64 * 2**20),
    # Every address takes the connection and never answers: the report comes within 30 s, in
    # one line that counts them, and says what to do; the window answers throughout.
    "every-address-stalled": FailedUpdate(
        FAILURE["kNoAnswerInTime"], re.escape(TEXT["kDownloadFailedSentence"]),
        servers=every_address(answer=None, mode="stall"),
        report_holds=(counted_line(len(MIRRORS),
                                   re.escape(ADDRESS_REASON[FAILURE["kNoAnswerInTime"]])),
                      re.escape(TEXT["kNetworkNextStep"])),
        timeout_ms=40000, within_ms=30000),
}


def case_failed_update(sandbox, row):
    if row.hosts is not None:
        sandbox.hosts_path.write_bytes(fixture(row.hosts))
    before = sandbox.read_hosts()
    for host, server in row.servers.items():
        sandbox.serve(host=host, **server)
    sandbox.start_hostwick()
    steps = expect_failure_report(sandbox, before, row.number, row.report_pattern,
                                  timeout_ms=row.timeout_ms)
    text = steps["wait"]["report"]["text"]
    for pattern in row.report_holds:
        check(re.search(pattern, text), "the report does not hold /%s/: %r" % (pattern, text))
    check_no_host_twice(text)
    if row.within_ms is not None:
        check(steps["wait"]["ms"] < row.within_ms, "the report took %d ms" % steps["wait"]["ms"])
    if row.peak_bound is not None:
        check_peak(steps["wait"]["peak_working_set"], row.peak_bound)
    if row.requests is not None:
        check_list_requests(sandbox.requests(), row.requests)


# A system32 whose DLL of the download is broken: the DLL, what stands in its place (None:
# nothing), the failure's number and a pattern the report's text must match. Wine is told to
# load only a native DLL of that name, so it has no builtin to fall back on. winhttp.dll is the
# first a request calls (the proxy settings), secur32.dll the secure channel after the connect.
BROKEN_DLLS = {
    "winhttp-missing": ("winhttp", None, ERROR_MOD_NOT_FOUND, r"winhttp\.dll"),
    "winhttp-without-functions": ("winhttp", "planted", ERROR_PROC_NOT_FOUND,
                                  r"winhttp\.dll.*WinHttp"),
    "secur32-missing": ("secur32", None, ERROR_MOD_NOT_FOUND, r"secur32\.dll"),
}


def case_broken_dll(sandbox, row):
    """A delay-loaded DLL or function that cannot be found ends the update in the failure
    report, which names the DLL, not in silence."""
    dll, stand_in, number, report_pattern = row
    sandbox.put_in_system32(dll + ".dll", sandbox.planted_dll if stand_in else None)
    sandbox.override_dlls(dll + "=n")
    before = sandbox.read_hosts()
    sandbox.serve(LIST)
    sandbox.start_hostwick()
    expect_failure_report(sandbox, before, number, report_pattern)
    check_list_requests(sandbox.requests(), 0)


# The report of a read-only hosts file: the file by its path, the remedy, the system's words,
# and the number last.
READ_ONLY_REPORT = (re.escape(TEXT["kFileRefusedBefore"]) + r"[A-Z]:\\[^\r\n]*\\hosts" + r"\r\n" +
                    re.escape(TEXT["kFileRefusedNextStep"]) + r"\r\n\r\n\S[^\r\n]*\r\n\r\n" +
                    re.escape(NUMBER_LINE % number_text(ERROR_ACCESS_DENIED)) + "$")


def case_read_only(sandbox):
    """A read-only hosts file gives the report and stays as it was; nothing is left beside it,
    neither a backup that was not there before nor a temporary file."""
    before = sandbox.read_hosts()
    folder = sandbox.hosts_path.parent
    names_before = sorted(p.name for p in folder.iterdir())
    check(sandbox.read_backup() is None, "the prefix already has a backup")
    sandbox.hosts_path.chmod(0o444)  # how Wine shows FILE_ATTRIBUTE_READONLY
    sandbox.serve(LIST)
    sandbox.start_hostwick()
    # The program refuses a read-only file with Win32's own code; the report names the file and
    # what to do, and offers 重试, which 取消 (the driver's dismiss) declines.
    steps = expect_failure_report(sandbox, before, ERROR_ACCESS_DENIED, READ_ONLY_REPORT)
    check(set(steps["wait"]["report"]["buttons"]) == {"retry", "cancel"},
          "the report does not offer 重试 and 取消: %s" % steps["wait"]["report"])
    check(sandbox.hosts_path.stat().st_mode & 0o777 == 0o444, "the file's mode was changed")
    check(sandbox.read_backup() is None, "the failed update left %s" % sandbox.backup_path.name)
    names_after = sorted(p.name for p in folder.iterdir())
    check(names_after == names_before, "the failed update left files beside the hosts file: "
          "%s, before %s" % (names_after, names_before))


def case_read_only_retry(sandbox):
    """重试 after the read-only attribute is cleared updates the file in the same process: no
    new start, the window stays, and the success shows."""
    before = sandbox.read_hosts()
    sandbox.hosts_path.chmod(0o444)
    sandbox.serve(LIST)
    sandbox.start_hostwick()
    steps = sandbox.drive("find", "click:Command1", "wait")
    report = steps["wait"]["report"]
    check(report is not None and re.search(READ_ONLY_REPORT, report["text"]),
          "no report of the read-only file: %s" % steps["wait"])
    check_hosts(sandbox, before, "after the refused update")
    sandbox.hosts_path.chmod(0o644)
    steps = sandbox.drive("find", "retry", "wait", "read")
    check(steps["wait"]["outcome"] == "success", "重试 did not succeed: %s" % steps["wait"])
    check(steps["read"]["tip"].startswith(SUCCESS_MESSAGE), "tip: %r" % steps["read"]["tip"])
    check_hosts(sandbox, appended(before), "after 重试")
    check_list_requests(sandbox.requests(), 2)
    check_flush_launched(sandbox.wait_for_launches(1))
    close_and_expect_exit_zero(sandbox)


def case_close_under_report(sandbox):
    """The window closed while a failure report is up ends the program with a failure's code,
    not 0."""
    before = sandbox.read_hosts()
    sandbox.start_hostwick()
    # No server at all: the report comes up, and the window is told to close under it.
    steps = sandbox.drive("find", "click:Command1", "wait", "close")
    check(steps["wait"]["report"] is not None, "no failure report came up: %s" % steps["wait"])
    expect_failure_exit(sandbox)
    check_hosts(sandbox, before, "after the failure")


CASES = {
    **table_cases(case_failed_update, FAILED_UPDATES),
    **table_cases(case_broken_dll, BROKEN_DLLS),
    "read-only": case_read_only,
    "read-only-retry": case_read_only_retry,
    "close-under-report": case_close_under_report,
}
