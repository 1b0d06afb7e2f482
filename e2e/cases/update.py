"""Updates that succeed: the hosts file's bytes after them, what the window shows, and what
the program starts."""

import re
import time

from checks import (check, check_flush_launched, check_hosts, check_list_requests,
                    check_system_environment, log, same_folder)
from driver_steps import click_update, close_and_expect_exit_zero, run_command, run_update
from facts import (CDN, CLEANED, FIXTURES, LIST, REMOVED_MESSAGE, SEARCH_COMMAND,
                   STARTF_USESHOWWINDOW, SUCCESS_LINE, SUCCESS_MESSAGE, SUCCESS_TIP,
                   SW_SHOWNORMAL, SYSTEM_FOLDER, TEXT, appended, fixture)
from cases.common import table_cases

# The hosts file an update of list.txt starts from, and what it must become: the file it starts
# with (None: Wine's own; "": none at all; else a fixture), the file expected after (None: the
# start with the cleaned list appended, CR LF before and after; else a fixture), and how many
# updates run one after the other, each expected to leave that same file.
HOSTS_FILE_UPDATES = {
    # Wine's own hosts file gets CR LF, the cleaned list and CR LF; Text1 holds the list.
    "first-update": (None, None, 1),
    # A block is rewritten in place, and a second update of the same list adds nothing.
    "second-update": ("hosts.with-block.txt", "hosts.with-block.expected.txt", 2),
    # GBK and UTF-8 comments, a BOM and an unterminated last line survive byte for byte.
    "encodings": ("hosts.encodings.bin", "hosts.encodings.expected.bin", 1),
    # A missing hosts file is created and receives the list.
    "missing-file": ("", None, 1),
}


def case_hosts_file_update(sandbox, row):
    start, expected, updates = row
    if start is None:
        check(sandbox.read_hosts() and b"localhost" in sandbox.read_hosts(),
              "the prefix has no hosts file of its own")
    elif start == "":
        sandbox.hosts_path.unlink()
    else:
        sandbox.hosts_path.write_bytes(fixture(start))
    before = sandbox.read_hosts() or b""
    expected = appended(before) if expected is None else fixture(expected)
    sandbox.serve(LIST)
    sandbox.start_hostwick()
    for update in range(1, updates + 1):
        run_update(sandbox, expected, CLEANED, requests=update)
    if updates == 1:
        check_flush_launched(sandbox.wait_for_launches(1))
    close_and_expect_exit_zero(sandbox)


def case_launches(sandbox):
    """The flush starts minimised; Command2 starts the search page normal; the window stays."""
    sandbox.serve(LIST)
    sandbox.start_hostwick()
    run_update(sandbox, appended(sandbox.read_hosts()), CLEANED)
    check_flush_launched(sandbox.wait_for_launches(1))
    steps = sandbox.drive("find", "click:Command2", "alive:1500")
    check(steps["click"]["report"] is None, "a failure report came up: %s" % steps["click"])
    check(steps["alive"]["window"] and steps["alive"]["process"],
          "the window did not stay open after Command2: %s" % steps["alive"])
    launches = sandbox.wait_for_launches(2)
    searches = [r for r in launches if r["exe"].lower().endswith("\\system32\\rundll32.exe")]
    check(len(searches) == 1, "expected one start of system32's rundll32.exe, saw %s" % launches)
    search = searches[0]
    # Run elevated (as Wine's user is), the program starts the search page through the
    # desktop's shell; either way the line is the program's full path, quoted, and the
    # arguments as they are.
    line = search["command_line"]
    arguments = SEARCH_COMMAND.split(" ", 1)[1]
    quoted = re.fullmatch(r'"([^"]+)" (.*)', line)
    check(bool(quoted) and quoted.group(1).lower() == search["exe"].lower() and
          quoted.group(2) == arguments, "search command line: %r" % line)
    through_shell = search.get("parent_exe", "").lower() == "explorer.exe"
    log("  search page started %s" % ("through the desktop's shell" if through_shell
                                      else "with CreateProcessW"))
    if not through_shell:
        check_system_environment(search)
    check(int(search["flags"]) & STARTF_USESHOWWINDOW and
          int(search["show_window"]) == SW_SHOWNORMAL, "the search was not normal: %s" % search)
    check(same_folder(search.get("cwd", ""), SYSTEM_FOLDER),
          "the search page did not start in the system folder: %s" % search)
    check_list_requests(sandbox.requests(), 1)
    close_and_expect_exit_zero(sandbox)


def case_two_quick_clicks(sandbox):
    """Two clicks in quick succession make one request and one write."""
    before = sandbox.read_hosts()
    sandbox.serve(dict(LIST, delay=1.5), host=CDN)
    sandbox.start_hostwick()
    steps = run_update(sandbox, appended(before), CLEANED, requests=1, clicks=2)
    check_flush_launched(sandbox.wait_for_launches(1))
    check(not steps["click"]["enabled"], "the second click found no update running: %s"
          % steps["click"])
    # That nothing more happens can only be watched for a while: as long again as the update
    # took, and half a second more; the watch ends at once should a second request or flush
    # show.
    deadline = time.monotonic() + steps["wait"]["ms"] / 1000 + 0.5
    while time.monotonic() < deadline:
        if len(sandbox.requests()) > 1 or len(sandbox.launches()) > 1:
            break
        time.sleep(0.05)
    check_list_requests(sandbox.requests(), 1)
    check(len(sandbox.launches()) == 1, "launches: %s" % sandbox.launches())
    close_and_expect_exit_zero(sandbox)


PREAMBLE_LIST = {"status": 200, "body_file": str(FIXTURES / "list.preamble.txt")}


def case_preamble_list(sandbox):
    """A list as a publisher serves it, two comment lines before its start marker and an
    address line that ends in a comment: the update writes its block with the comment kept and
    says nothing was left out."""
    before = sandbox.read_hosts()
    sandbox.serve(PREAMBLE_LIST)
    sandbox.start_hostwick()
    cleaned = fixture("list.preamble.cleaned.txt")
    steps = click_update(sandbox, "success", "read")
    check(TEXT["kLeftOutBefore"] not in steps["read"]["tip"], "tip: %r" % steps["read"]["tip"])
    check(steps["read"]["tip"].startswith(SUCCESS_MESSAGE), "tip: %r" % steps["read"]["tip"])
    check_hosts(sandbox, before + b"\r\n" + cleaned + b"\r\n", "after the update")
    close_and_expect_exit_zero(sandbox)


HOSTILE_LIST = {"status": 200, "body_file": str(FIXTURES / "list.hostile.txt")}
# What the update says after the hostile list: the success message, then that five lines of the
# list were left out (one before its start marker, three between, one after its end marker).
LEFT_OUT_FIVE = "\u5df2\u7565\u53bb\u5217\u8868\u4e2d\u7684 5 \u884c"


def case_hostile_list(sandbox):
    """A list with lines outside its markers, a foreign name, a private address and a folded
    end marker: only its sound lines land in the block, the window and the console say how many
    were left out, and /remove gives back the hosts file's bytes, after the window's update and
    after the command line's."""
    before = sandbox.read_hosts()
    sandbox.serve(HOSTILE_LIST)
    sandbox.start_hostwick()
    steps = click_update(sandbox, "success", "read")
    check(re.fullmatch(SUCCESS_TIP + re.escape("\r\n" + LEFT_OUT_FIVE), steps["read"]["tip"]),
          "tip: %r" % steps["read"]["tip"])
    check(steps["read"]["text1"].encode("utf-8") == CLEANED, "Text1: %r" % steps["read"]["text1"])
    check_hosts(sandbox, appended(before), "after the window's update")
    close_and_expect_exit_zero(sandbox)
    run_command(sandbox, "/remove", 0, re.escape(REMOVED_MESSAGE))
    check_hosts(sandbox, before, "after /remove")

    run_command(sandbox, "/update", 0, SUCCESS_LINE + r"\r?" + re.escape(LEFT_OUT_FIVE))
    check_hosts(sandbox, appended(before), "after /update")
    run_command(sandbox, "/remove", 0, re.escape(REMOVED_MESSAGE))
    check_hosts(sandbox, before, "after the second /remove")
    check_list_requests(sandbox.requests(), 2)


CASES = {
    **table_cases(case_hosts_file_update, HOSTS_FILE_UPDATES),
    "launches": case_launches,
    "two-quick-clicks": case_two_quick_clicks,
    "preamble-list": case_preamble_list,
    "hostile-list": case_hostile_list,
}
