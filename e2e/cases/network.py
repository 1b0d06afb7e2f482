"""The network around the download: a CDN that stalls, fails or floods while a mirror answers,
headers without end, a close while the CDN stalls, and a proxy in the user's Internet
settings."""

import json
import re
import struct
import subprocess
import sys
import time

from checks import (check, check_flush_launched, check_hosts, check_list_requests,
                    check_memory, check_no_host_twice, check_nothing_started, log)
from driver_steps import click_update, close_and_expect_exit_zero, expect_failure_exit, run_update
from facts import (ADDRESS_REASON, CDN, CLEANED, FAILURE, LIST, MEASURED, MIRRORS, NOT_FOUND,
                   SECOND_MIRROR, SUCCESS_MESSAGE, SUCCESS_TIP, TEXT, TOOLKIT, appended,
                   counted_line)
from cases.common import table_cases

# How the CDN fails: (its answer, its server's mode, the requests it sees, within how many ms
# the next address's list must have been taken).
MIRROR_AFTER = {
    # It takes the connection and never answers.
    "mirror-after-stall": (None, "stall", 0, 10000),
    # It answers 404: the next address is asked at once.
    "mirror-after-404": (NOT_FOUND, "serve", 1, 2000),
    # Its connection attempts vanish (a listener whose queue is full).
    "mirror-after-dropped-connections": (None, "full-backlog", 0, 10000),
}


def case_mirror_after(sandbox, row):
    """The CDN fails as its row of MIRROR_AFTER says: a mirror's list arrives in time, asked
    for with a query of its own, and the window answers throughout."""
    answer, mode, cdn_requests, within_ms = row
    before = sandbox.read_hosts()
    sandbox.serve(answer, host=CDN, mode=mode)
    sandbox.serve(LIST, host=SECOND_MIRROR)
    sandbox.start_hostwick()
    steps = run_update(sandbox, appended(before), CLEANED, requests=cdn_requests)
    check(steps["wait"]["ms"] < within_ms, "the mirror's list took %d ms" % steps["wait"]["ms"])
    check_list_requests(sandbox.requests(SECOND_MIRROR), 1, SECOND_MIRROR)
    check_flush_launched(sandbox.wait_for_launches(1))
    close_and_expect_exit_zero(sandbox)


def case_close_during_stall(sandbox):
    """Closed while the CDN stalls, the program is gone within 3 s, with exit code 0, the hosts
    file untouched and nothing started."""
    before = sandbox.read_hosts()
    sandbox.serve(None, host=CDN, mode="stall")
    sandbox.start_hostwick()
    steps = sandbox.drive("find", "click:Command1", "alive:1500", "close")
    check(steps["alive"]["window"] and steps["alive"]["process"],
          "the program did not keep running during the download: %s" % steps["alive"])
    closed = time.monotonic()
    code = sandbox.wait_hostwick(seconds=10)
    took = time.monotonic() - closed
    log("  gone %.2f s after the close" % took)
    check(took < 3, "the program took %.1f s to end after the close" % took)
    check(code == 0, "Hostwick.exe exited with %d after its window was closed" % code)
    check_hosts(sandbox, before, "after the close")
    check_nothing_started(sandbox)


# Header lines without end, as a hostile or broken server may send them.
ENDLESS_HEADERS = {"status": 200, "endless_headers": True}
# The most the program may hold at any moment of a run against such servers.
MEMORY_BOUND = 200 * 2**20


def case_endless_headers_everywhere(sandbox):
    """Every address answers with headers that never end: each is refused past 64 KB, the
    report comes within 30 s and memory stays bounded, also 15 s later."""
    before = sandbox.read_hosts()
    for host in MIRRORS:
        sandbox.serve(ENDLESS_HEADERS, host=host)
    sandbox.start_hostwick()
    steps = sandbox.drive("find", "click:Command1", "wait", "alive:15000", "read", "dismiss",
                          timeout_ms=40000)
    # The window stays after 取消; closed, it ends with a failure's code.
    sandbox.drive("find", "close")
    report = steps["wait"]["report"]
    check(report is not None, "no failure report came up: %s" % steps["wait"])
    check(steps["wait"]["ms"] < 30000, "the report took %d ms" % steps["wait"]["ms"])
    check(re.search(counted_line(len(MIRRORS),
                                 re.escape(ADDRESS_REASON[FAILURE["kAnswerTooLarge"]])),
                    report["text"]),
          "the report has no line for the %d addresses: %r" % (len(MIRRORS), report["text"]))
    check_no_host_twice(report["text"])
    check_memory(steps, MEMORY_BOUND)
    expect_failure_exit(sandbox)
    check_hosts(sandbox, before, "after the failure")


def case_endless_headers_then_mirror(sandbox):
    """The CDN sends headers without end while a mirror answers: the update succeeds with the
    mirror's list, and memory stays bounded over the run and 15 s after it."""
    before = sandbox.read_hosts()
    sandbox.serve(ENDLESS_HEADERS, host=CDN)
    sandbox.serve(LIST, host=SECOND_MIRROR)
    sandbox.start_hostwick()
    steps = click_update(sandbox, "success", "read", "alive:15000")
    check(re.fullmatch(SUCCESS_TIP, steps["read"]["tip"]), "tip: %r" % steps["read"]["tip"])
    check_hosts(sandbox, appended(before), "after the update")
    check_list_requests(sandbox.requests(SECOND_MIRROR), 1, SECOND_MIRROR)
    check_memory(steps, MEMORY_BOUND)
    check_flush_launched(sandbox.wait_for_launches(1))
    close_and_expect_exit_zero(sandbox)


def connection_settings(flags, proxy="", pac=""):
    """The user's DefaultConnectionSettings as Internet Options writes it: version 0x46, a
    counter, the flags (1 direct, 2 proxy, 4 PAC script), then the proxy, the bypass list and
    the PAC script's address, each as its length and its bytes."""
    def counted(text):
        data = text.encode("ascii")
        return struct.pack("<I", len(data)) + data
    return (struct.pack("<III", 0x46, 0, flags) + counted(proxy) + counted("") + counted(pac) +
            bytes(32))


PROXY = "127.0.0.9:3128"
# The Internet settings of each proxy case: a proxy named in them, or a PAC script at an address
# that names the proxy.
SYSTEM_PROXY = {
    "system-proxy": connection_settings(3, proxy=PROXY),
    "system-proxy-pac": connection_settings(5, pac="http://127.0.0.9:8080/proxy.pac"),
}

# The PAC script's answer, at the address the settings name.
PAC_ANSWER = {"status": 200, "headers": {"Content-Type": "application/x-ns-proxy-autoconfig"},
              "body": "function FindProxyForURL(url, host) { return \"PROXY %s\"; }" % PROXY}


def case_system_proxy(sandbox, row):
    """With a proxy in the user's Internet settings (a row of SYSTEM_PROXY) the list is fetched
    through it: one CONNECT to the CDN's name and port, TLS checked end to end, and the update
    succeeds; its tip and /check's summary line say that the browser goes through the proxy
    and the pins serve the programs that connect directly."""
    proxy_log = sandbox.work / "proxy.jsonl"
    ready = sandbox.work / "proxy.ready"
    sandbox.servers.append(subprocess.Popen(
        [sys.executable, str(TOOLKIT / "connect_proxy.py"), "--bind", "127.0.0.9", "--port",
         "3128", "--log", str(proxy_log), "--ready-file", str(ready), "--lifetime", "300"],
        stdout=subprocess.DEVNULL))
    sandbox.server_world("pac", addresses={"127.0.0.9:8080": {"behaviour": "http",
                                                              "log": "pac.jsonl"}},
                         routes={"/proxy.pac": PAC_ANSWER})
    deadline = time.monotonic() + 15
    while not ready.exists():
        check(time.monotonic() < deadline, "the proxy did not get ready")
        time.sleep(0.05)
    sandbox.set_registry(r"HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings"
                         r"\Connections", "DefaultConnectionSettings", "REG_BINARY", row.hex())
    before = sandbox.read_hosts()
    sandbox.serve(LIST)
    sandbox.start_hostwick()
    note = re.escape(TEXT["kThroughProxyNote"])
    run_update(sandbox, appended(before), CLEANED,
               tip=re.escape(SUCCESS_MESSAGE) + r"\r\n" + note + r"\r\n" + MEASURED)
    tunnels = [json.loads(line) for line in proxy_log.read_text().splitlines()]
    check(tunnels == [{"method": "CONNECT", "target": CDN + ":443"}],
          "the proxy saw %s" % tunnels)
    check_flush_launched(sandbox.wait_for_launches(1))
    close_and_expect_exit_zero(sandbox)
    printed = sandbox.drive("run:/check")["run"]
    # The console wraps the long summary line at its width and drops the blanks at a row's
    # end, so it is compared without any blanks or line breaks.
    def flat(text):
        return re.sub(r"\s+", "", text)
    summary = flat(TEXT["kCheckAllBefore"]) + r"\d+" + re.escape(
        flat(TEXT["kCheckAllAfter"] + TEXT["kSummarySeparator"] + TEXT["kThroughProxyNote"] +
             TEXT["kCheckNameHeader"]))
    check(printed["exit_code"] == 0 and re.match(summary, flat(printed["console"])),
          "/check's summary line: %r (exit %d)" % (printed["console"], printed["exit_code"]))


CASES = {
    **table_cases(case_mirror_after, MIRROR_AFTER),
    "close-during-stall": case_close_during_stall,
    "endless-headers-everywhere": case_endless_headers_everywhere,
    "endless-headers-then-mirror": case_endless_headers_then_mirror,
    **table_cases(case_system_proxy, SYSTEM_PROXY),
}
