"""Proven addresses: the update pins each name to its fastest verified address, at any list
size, and the check (/check and the menu's window) tells which of the block's addresses
fail and which faster one verified."""

import re

from checks import check, check_hosts, check_list_requests, log
from driver_steps import close_and_expect_exit_zero, run_command, update_in_window
from facts import (CANNOT_CONNECT, CHECK_FAILING, CHECK_FAILING_CONSOLE, CHECK_HEADERS,
                   CHECK_MENU_ID, CLEANED, DNS_ADDRESS, FIXTURES, LIST, LIST_ADDRESSES, NAME_SEPARATOR,
                   NO_DIRECT_CONNECTION, RESET, SECOND_MIRROR, SUCCESS_LINE, SUCCESS_TIP, TEXT,
                   UPDATED_BUT, appended, fixture)
from cases.common import table_cases


def listed_with(replacements):
    """The cleaned list with the addresses of `replacements` (old -> new) replaced, the names
    staying in their column as the program keeps them."""
    text = CLEANED
    for old, new in replacements.items():
        text = re.sub(re.escape(old.encode()) + rb"( +)", lambda m: new.encode() + b" " * max(
            1, len(old) + len(m.group(1)) - len(new)), text)
    return text


def proof_world(sandbox, github, extra=None, names=None):
    """The list's world with github.com's address behaving as `github` says, and DNS
    answering `names`."""
    addresses = {address: "serve" for address in LIST_ADDRESSES.values()}
    addresses[LIST_ADDRESSES["github.com"]] = github
    addresses.update(extra or {})
    return sandbox.world(addresses=addresses, names=names or {})


# github.com's address in the list and the one DNS offers for it, each with how it behaves
# (world.py's description), and which of them the update must write (None: the list's).
PROVEN_ADDRESS = {
    # The list's is dead and DNS's verifies: DNS's is written, only its text changing in the
    # line, and the success message shows.
    "proof-dns-address": ("closed", "serve", DNS_ADDRESS),
    # The list's answers 400 ms late; DNS's at once: DNS's is written.
    "proof-faster-address": ({"delay_ms": 400}, "serve", DNS_ADDRESS),
    # DNS's answers fastest, but with another name's certificate: it is never written; the
    # list's slower sound address stays.
    "proof-wrong-certificate": ({"delay_ms": 300}, {"certificate": "wrongname"}, None),
}


def case_proven_address(sandbox, row):
    listed, offered, written = row
    before = sandbox.read_hosts()
    sandbox.serve(LIST)
    proven = proof_world(sandbox, listed, {DNS_ADDRESS: offered}, {"github.com": [DNS_ADDRESS]})
    steps = update_in_window(sandbox, "success")
    check(re.fullmatch(SUCCESS_TIP, steps["read"]["tip"]), "tip: %r" % steps["read"]["tip"])
    # A move says github.com's before and after, and that one name moved; none, no such line.
    moved = re.search("github\\.com " + r"[^\r\n]*" + re.escape(TEXT["kChangedTo"]) +
                      r"[0-9]+ ms" + re.escape(TEXT["kMovedBefore"] + "1" + TEXT["kMovedAfter"]),
                      steps["read"]["tip"])
    check(bool(moved) == bool(written), "the tip says the move %s: %r" % (
        "not" if written else "wrongly", steps["read"]["tip"]))
    replacements = {LIST_ADDRESSES["github.com"]: written} if written else {}
    check_hosts(sandbox, before + b"\r\n" + listed_with(replacements) + b"\r\n",
                "after the update")
    check([c["sni"] for c in proven.connections(DNS_ADDRESS)][:1] == ["github.com"],
          "DNS's address was not probed for github.com: %s" % proven.connections())


def case_proof_page_names_dead(sandbox):
    """Every address of github.com and raw.githubusercontent.com is dead (refused, silent,
    reset; DNS's too): the list is written as it is, and the tip names both, in a sentence of
    its own. The fastly name still verifies, so this is no proxy-only network."""
    before = sandbox.read_hosts()
    sandbox.serve(LIST)
    proof_world(sandbox, "silent", {LIST_ADDRESSES["raw.githubusercontent.com"]: "reset",
                                    DNS_ADDRESS: "closed"},
                {"github.com": [DNS_ADDRESS]})
    steps = update_in_window(sandbox, "updated")
    # Then what to do next, on a line of its own.
    expected = UPDATED_BUT + " github.com" + NAME_SEPARATOR + "raw.githubusercontent.com" + \
        CANNOT_CONNECT + "\r\n" + TEXT["kUnreachableNextStep"]
    check(steps["read"]["tip"] == expected, "tip: %r" % steps["read"]["tip"])
    check_hosts(sandbox, appended(before), "after the update")
    check(steps["wait"]["ms"] < 6000, "the update took %d ms" % steps["wait"]["ms"])


def case_proof_no_direct_connection(sandbox):
    """Every connection to port 443 of every address is refused, as in an office where only a
    proxy reaches out: the list is written as it is, and the tip and /update's line say that
    direct connections fail; /update still exits 0, since it wrote the file."""
    before = sandbox.read_hosts()
    sandbox.serve(LIST)
    sandbox.world(addresses={address: "closed" for address in
                             [*LIST_ADDRESSES.values(), DNS_ADDRESS]},
                  names={"github.com": [DNS_ADDRESS]})
    steps = update_in_window(sandbox, "updated")
    check(steps["read"]["tip"] == NO_DIRECT_CONNECTION + "\r\n" + TEXT["kNoDirectConnectionNextStep"],
          "tip: %r" % steps["read"]["tip"])
    check_hosts(sandbox, appended(before), "after the update")
    sandbox.hosts_path.write_bytes(before)
    run_command(sandbox, "/update", 0, re.escape(NO_DIRECT_CONNECTION) + r"\r?.*3 .*" +
                re.escape("github.com") + ".*")
    check_hosts(sandbox, appended(before), "after /update")


# The block of hosts.with-block.txt has github.com at this address, which the check's world
# resets.
BLOCK_GITHUB_ADDRESS = "140.82.113.4"
# The check's row for github.com there: reset, and a faster address that verified.
GITHUB_RESET_ROW = (r"github\.com\s+140\.82\.113\.4\s+" + RESET + r"\s+" +
                    r"(140\.82\.112\.3|20\.205\.243\.166)")


def check_world(sandbox):
    """A hosts file whose block has github.com on an address that resets, while the list's
    and DNS's addresses verify; returns the file's bytes."""
    hosts = fixture("hosts.with-block.txt")
    sandbox.hosts_path.write_bytes(hosts)
    proof_world(sandbox, "serve", {BLOCK_GITHUB_ADDRESS: "reset", DNS_ADDRESS: "serve"},
                {"github.com": [DNS_ADDRESS]})
    return hosts


def case_check_command_line(sandbox):
    """/check prints one line per name of the block, with the file's address and why it failed
    or its time, and a faster verified address; it exits 1 while github.com's address fails,
    writes nothing, and exits 0 after an update has pinned the faster one."""
    sandbox.serve(LIST)
    hosts = check_world(sandbox)
    step = run_command(sandbox, "/check", 1, console=False)
    printed = sandbox.drive("run:/check")["run"]
    check(printed["exit_code"] == 1, "/check exited with %d" % printed["exit_code"])
    table = printed["console"]
    log("  /check printed: %r" % table)
    check(re.search(GITHUB_RESET_ROW, table),
          "the table does not say github.com's address was reset, nor offer a faster: %r" % table)
    check(re.match(CHECK_FAILING_CONSOLE + r"\r?\n\r?\n" + CHECK_HEADERS + r"\r?\n", table),
          "the table has no summary and headers: %r" % table)
    check_hosts(sandbox, hosts, "after /check")
    check(step["windows"] == [], "/check showed a window")
    updated = run_command(sandbox, "/update", 0, SUCCESS_LINE)["console"]
    # It says what changed: github.com's reset address, before and after, and its row.
    check(re.search(r"github\.com " + RESET + re.escape(TEXT["kChangedTo"]) + r"[0-9]+ ms", updated)
          and re.search(r"github\.com\s+140\.82\.113\.4\s+" + RESET +
                        r"\s+(140\.82\.112\.3|20\.205\.243\.166)\s+[0-9]+ ms", updated),
          "/update does not say github.com moved: %r" % updated)
    printed = sandbox.drive("run:/check")["run"]
    check(printed["exit_code"] == 0, "/check after the update exited with %d: %r" % (
        printed["exit_code"], printed["console"]))
    check(re.search(r"github\.com\s+(140\.82\.112\.3|20\.205\.243\.166)\s+" +
                    re.escape(TEXT["kProbeVerified"]) + r"\s+\d+ ms",
                    printed["console"]), "after the update: %r" % printed["console"])


def case_check_menu(sandbox):
    """检查 GitHub 连接 in the window's menu shows the check's table in a window of its own: a
    list view with the check's five columns and a row per pair, 重新检查 and (github.com's
    address failing) 一键更新; its 复制 puts the same row for github.com as /check prints on the
    clipboard; nothing is written."""
    sandbox.serve(LIST)
    hosts = check_world(sandbox)
    sandbox.start_hostwick()
    shown = sandbox.drive("find", "checktable:%d" % CHECK_MENU_ID)["checktable"]
    check(shown["window"], "no check window came up: %s" % shown)
    log("  the check window showed: %r" % shown["table"])
    check(shown["title"] == TEXT["kCheckWindowTitle"], "title: %r" % shown["title"])
    check(re.search(GITHUB_RESET_ROW, shown["table"]),
          "the table does not say github.com's address was reset, nor offer a faster: %r" %
          shown["table"])
    check(re.match(CHECK_FAILING + r"\r\n\r\n" + CHECK_HEADERS + r"\r\n", shown["table"]),
          "the table has no summary and headers: %r" % shown["table"])
    check(re.fullmatch(CHECK_FAILING, shown["summary"]), "summary: %r" % shown["summary"])
    # One row per pair of the block, as many as the copied text has lines under the headers.
    rows = len(shown["table"].split("\r\n\r\n", 1)[1].splitlines()) - 1
    check(shown["list_class"] == "SysListView32" and shown["columns"] == 5 and
          shown["rows"] == rows and rows > 0, "the list view: %s" % shown)
    check(shown["check_again"] and shown["update"], "the buttons: %s" % shown)
    check_hosts(sandbox, hosts, "after the check")
    check(sandbox.read_backup() is None, "the check made a backup")
    close_and_expect_exit_zero(sandbox)


# ----------------------------------------------------------------------------------------
# Every pair proven, at any list size


EVERY_PAIR_LIST = ("# GitHub Host Start\n"
                   "140.82.112.3 github.com\n"
                   "2600:3c01::f03c:91ff:fe18:bb2f github.com\n"
                   "45.33.32.156 github.com\n"
                   "20.205.243.168 api.github.com github.com\n"
                   "# GitHub Host End\n")


def case_proof_every_pair(sandbox):
    """A mirror's list gives github.com a sound address, an IPv6 line that refuses, someone
    else's server and another name's verified address: github.com is written on the sound
    address alone, api.github.com keeps its own, and /check, which probes every pair of the
    block, exits 0."""
    before = sandbox.read_hosts()
    sandbox.serve({"status": 200, "body": EVERY_PAIR_LIST})
    proven = sandbox.world(addresses={"140.82.112.3": "serve",
                                      "2600:3c01::f03c:91ff:fe18:bb2f": "closed",
                                      "45.33.32.156": {"certificate": "wrongname"},
                                      "20.205.243.168": {"certificate": "api"}})
    run_command(sandbox, "/update", 0, SUCCESS_LINE)
    check_hosts(sandbox, before + b"\r\n# GitHub Host Start\n140.82.112.3 github.com\n"
                b"20.205.243.168 api.github.com\n# GitHub Host End\n\r\n", "after the update")
    probed = {(c["sni"], c["address"]) for c in proven.connections()}
    check({("github.com", "45.33.32.156"), ("github.com", "20.205.243.168"),
           ("api.github.com", "20.205.243.168")} <= probed,
          "the list's later pairs were not all probed: %s" % sorted(probed))
    printed = sandbox.drive("run:/check")["run"]
    log("  /check printed: %r" % printed["console"])
    check(printed["exit_code"] == 0, "/check exited with %d: %r" % (printed["exit_code"],
                                                                   printed["console"]))


PADDING_ADDRESS = "185.199.111.200"  # silent in these worlds: each probe takes its whole limit


def padded_list(count, names_per_line=1):
    """list.txt with `count` GitHub Pages names on PADDING_ADDRESS before its own lines."""
    names = ["p%05d.github.io" % i for i in range(count)]
    lines = "".join("%s %s\n" % (PADDING_ADDRESS, " ".join(names[i:i + names_per_line]))
                    for i in range(0, count, names_per_line))
    listed = (FIXTURES / "list.txt").read_text()
    start = "# GitHub Host Start\n"
    return listed.replace(start, start + lines, 1)


def case_proof_padded_list(sandbox):
    """250 names before github.com's line, each on an address that never answers: the page
    names are probed first, so github.com still gets DNS's verified address in place of the
    list's dead one, within 30 s."""
    sandbox.serve({"status": 200, "body": padded_list(250)})
    proof_world(sandbox, "closed", {DNS_ADDRESS: "serve", PADDING_ADDRESS: "silent"},
                {"github.com": [DNS_ADDRESS]})
    steps = update_in_window(sandbox, "success")
    check(steps["wait"]["ms"] < 30000, "the update took %d ms" % steps["wait"]["ms"])
    written = sandbox.read_hosts()
    check(re.search(rb"\n20\.205\.243\.166 +github\.com\n", written) and
          not re.search(rb"140\.82\.112\.3 +github\.com", written),
          "github.com is not on DNS's verified address alone: %r" % written[-600:])
    check(written.count(b"p00249.github.io") == 1, "the padding names were not written")


def case_proof_huge_list(sandbox):
    """40,000 names, 765 KB, at the first address: refused as a whole within 30 s, so the next
    address is asked and its sound list is written; nothing of the huge one reaches the file."""
    before = sandbox.read_hosts()
    sandbox.serve({"status": 200, "body": padded_list(40000)})
    sandbox.serve(LIST, host=SECOND_MIRROR)
    steps = update_in_window(sandbox, "success")
    check(steps["wait"]["ms"] < 30000, "the update took %d ms" % steps["wait"]["ms"])
    check_hosts(sandbox, appended(before), "after the update")
    check_list_requests(sandbox.requests(), 1)
    check_list_requests(sandbox.requests(SECOND_MIRROR), 1, host=SECOND_MIRROR)


def case_window_answers_big_list(sandbox):
    """The window answers WM_GETTEXT within 1 s throughout: an update of a 20,000-name list,
    which is refused, and one of a list of as many names as a list may have, 14 to a line, and
    comments to 1.9 MiB, which is written and shown in Text1."""
    before = sandbox.read_hosts()
    sandbox.serve({"status": 200, "body": padded_list(20000)})
    sandbox.world(addresses={PADDING_ADDRESS: "silent"})
    sandbox.start_hostwick()
    steps = sandbox.drive("find", "click:Command1", "wait", "dismiss")
    log("  20,000 names: %s, slowest answer %d ms" % (steps["wait"]["outcome"],
                                                     steps["wait"]["slowest_ms"]))
    check(steps["wait"]["outcome"] == "report", "the update ended in %s" % steps["wait"])
    check(steps["wait"]["slowest_ms"] < 1000, "the slowest answer took %d ms" %
          steps["wait"]["slowest_ms"])
    check_hosts(sandbox, before, "after the refused list")
    sandbox.drive("find", "close")
    check(sandbox.wait_hostwick() == 1, "the window did not end with a failure's code")

    sandbox.stop_server()
    # With list.txt's three, 256 names: as many as a list may have.
    full = padded_list(253, names_per_line=14)
    comment = "# " + "x" * 200 + "\n"
    body = full.replace("# GitHub Host End", comment * ((19 * 2**20 // 10 - len(full)) //
                                                        len(comment)) + "# GitHub Host End")
    check(len(body.encode()) < 2 * 2**20, "the list is over the download's bound")
    sandbox.serve({"status": 200, "body": body})
    sandbox.start_hostwick()
    steps = sandbox.drive("find", "click:Command1", "wait")
    log("  %d bytes: %s in %d ms, slowest answer %d ms" % (
        len(body), steps["wait"]["outcome"], steps["wait"]["ms"], steps["wait"]["slowest_ms"]))
    check(steps["wait"]["outcome"] in ("success", "updated"), "the update ended in %s" %
          steps["wait"])
    check(steps["wait"]["slowest_ms"] < 1000, "the slowest answer took %d ms" %
          steps["wait"]["slowest_ms"])
    check(sandbox.read_hosts().count(b"p00252.github.io") == 1, "the list was not written")
    shown = sandbox.drive("find", "read")["read"]["text1"]
    check(shown.startswith("# GitHub Host Start") and "p00252.github.io" in shown,
          "Text1 does not show the block: %r" % shown[:200])
    close_and_expect_exit_zero(sandbox)


CASES = {
    **table_cases(case_proven_address, PROVEN_ADDRESS),
    "proof-page-names-dead": case_proof_page_names_dead,
    "proof-no-direct-connection": case_proof_no_direct_connection,
    "check-command-line": case_check_command_line,
    "check-menu": case_check_menu,
    "proof-every-pair": case_proof_every_pair,
    "proof-padded-list": case_proof_padded_list,
    "proof-huge-list": case_proof_huge_list,
    "window-answers-big-list": case_window_answers_big_list,
}
