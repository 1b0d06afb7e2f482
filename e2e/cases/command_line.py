"""The command line: /update, /remove, /restore with their one console line and exit code,
the usage for a wrong one, the console's code page, and a switch while the window is open."""

import re

from checks import (check, check_backup, check_hosts, check_list_requests,
                    check_nothing_started, expect_flushes)
from driver_steps import close_and_expect_exit_zero, run_command
from facts import (CDN, LIST, LIST_ADDRESSES, NOT_FOUND, REMOVED_MESSAGE, RESTORED_MESSAGE,
                   SUCCESS_LINE, TEXT, appended, failure_line, fixture, own_failure_line)

OTHER_LIST = ("# GitHub Host Start\n140.82.112.4                  github.com\n"
              "# GitHub Host End\n")


def case_command_line_remove(sandbox):
    """/remove after a first update gives back the default hosts file's bytes and flushes."""
    before = sandbox.read_hosts()
    sandbox.serve(LIST)
    run_command(sandbox, "/update", 0, SUCCESS_LINE)
    updated = appended(before)
    check_hosts(sandbox, updated, "after /update")
    check_backup(sandbox, before, "after /update")
    check_list_requests(sandbox.requests(), 1)
    run_command(sandbox, "/REMOVE", 0, re.escape(REMOVED_MESSAGE))
    check_hosts(sandbox, before, "after /remove")
    check_backup(sandbox, updated, "after /remove")
    expect_flushes(sandbox, 2)
    # Nothing to remove: said plainly, with the exit code of its own.
    run_command(sandbox, "-remove", 3, re.escape(TEXT["kNothingToRemoveMessage"]))
    check_hosts(sandbox, before, "after a /remove without a block")
    check_backup(sandbox, updated, "after a /remove without a block")


def case_command_line_restore(sandbox):
    """Two updates with different lists; /restore gives the first's bytes, again the second's."""
    original = sandbox.read_hosts()
    sandbox.serve(LIST)
    run_command(sandbox, "/update", 0, SUCCESS_LINE)
    first = sandbox.read_hosts()
    check(first == appended(original), "the first update appended something else: %r" % first)
    sandbox.stop_server()
    sandbox.serve({"status": 200, "body": OTHER_LIST})
    # The other list's address verifies and the block's for github.com now refuses, so the
    # update takes the list's. (With both verifying, the block's won now and then on a busy
    # machine, by the 20 % and 10 ms the choice asks.)
    addresses = {address: "serve" for address in [*LIST_ADDRESSES.values(), "140.82.112.4"]}
    addresses[LIST_ADDRESSES["github.com"]] = "closed"
    sandbox.world(addresses=addresses)
    run_command(sandbox, "/update", 0, SUCCESS_LINE)
    second = sandbox.read_hosts()
    check(second != first and b"140.82.112.4" in second, "the second list was not merged")
    check_backup(sandbox, first, "after the second update")
    # Each /restore swaps the file and its backup.
    for argument, now, backup, when in (("/restore", first, second, "after /restore"),
                                        ("-Restore", second, first, "after the second /restore")):
        run_command(sandbox, argument, 0, re.escape(RESTORED_MESSAGE))
        check_hosts(sandbox, now, when)
        check_backup(sandbox, backup, when)
    expect_flushes(sandbox, 4)


def case_restore_without_backup(sandbox):
    before = sandbox.read_hosts()
    run_command(sandbox, "/restore", 3, re.escape(TEXT["kNothingToRestoreMessage"]))
    check_hosts(sandbox, before, "after /restore without a backup")
    check(sandbox.read_backup() is None, "a backup appeared")
    expect_flushes(sandbox, 0)


def case_command_line_404(sandbox):
    """/update against a 404 shows nothing, with or without a console, and changes nothing."""
    before = sandbox.read_hosts()
    sandbox.serve(NOT_FOUND)
    # One line of at most about 160 characters, the number last.
    step = run_command(sandbox, "/update", 1, failure_line(404, re.escape(
        TEXT["kDownloadFailedSentence"]) + " .*" + re.escape(
            CDN + TEXT["kLineSeparator"] + TEXT["kHttpStatusReason"] + "404 ") + ".*"))
    check(len(step["console"].replace("\n", "")) <= 170, "the line is too long: %r" % step["console"])
    run_command(sandbox, "/update", 1, console=False)
    check_hosts(sandbox, before, "after /update against a 404")
    check(sandbox.read_backup() is None, "a backup appeared")
    check_list_requests(sandbox.requests(), 2)
    expect_flushes(sandbox, 0)


def case_command_line_usage(sandbox):
    """An unknown switch: the usage text in the console, or in a message box without one."""
    before = sandbox.read_hosts()
    # The argument it did not understand first, then the usage.
    def usage(argument):
        return (re.escape(TEXT["kNotUnderstoodBefore"] + argument) + ".*" +
                re.escape(TEXT["kUsageText"].split("\r\n")[0]) + ".*")
    run_command(sandbox, "/bogus", 2, usage("/bogus"))
    step = sandbox.drive("run-detached:/update extra")["run"]
    check(step["exit_code"] == 2, "exit code %d for two arguments" % step["exit_code"])
    boxes = step["windows"]
    check(len(boxes) == 1 and boxes[0]["class"] == "#32770" and
          re.match(usage("extra"), boxes[0]["text"], re.DOTALL) and
          "Hostwick" in boxes[0]["title"],
          "no usage message box: %s" % boxes)
    check_hosts(sandbox, before, "after a wrong command line")
    check_nothing_started(sandbox)


def case_command_line_encoding(sandbox):
    """A redirected output gets the line in the console's code page: GBK in a Chinese locale."""
    sandbox.hosts_path.write_bytes(fixture("hosts.with-block.txt"))
    chinese = {"LC_ALL": "zh_CN.UTF-8"}
    step = sandbox.drive("run-piped:/remove", env=chinese)["run"]
    check(step["exit_code"] == 0, "/remove exited with %d" % step["exit_code"])
    check(step["windows"] == [], "/remove showed %s" % step["windows"])
    check(step["code_page"] == 936, "the console's code page is %d, not 936" % step["code_page"])
    output = bytes.fromhex(step["output_hex"])
    check(output == REMOVED_MESSAGE.encode("gbk") + b"\r\n", "the output was %r" % output)
    step = sandbox.drive("run-piped:/remove", env=chinese)["run"]
    output = bytes.fromhex(step["output_hex"])
    check(step["exit_code"] == 3 and
          output == TEXT["kNothingToRemoveMessage"].encode("gbk") + b"\r\n",
          "a /remove without a block wrote %r and exited with %d" % (output, step["exit_code"]))


def case_command_line_beside_window(sandbox):
    """A switch while the window is open does not run, and says why; the window stays."""
    before = sandbox.read_hosts()
    sandbox.serve(LIST)
    sandbox.start_hostwick()
    sandbox.drive("find")
    run_command(sandbox, "/update", 1, own_failure_line("kAnotherHostwickRuns"))
    check_hosts(sandbox, before, "after /update beside the window")
    check_list_requests(sandbox.requests(), 0)
    steps = sandbox.drive("find", "alive:500")
    check(steps["alive"]["window"] and steps["alive"]["process"], "the window did not stay")
    close_and_expect_exit_zero(sandbox)


CASES = {
    "command-line-remove": case_command_line_remove,
    "command-line-restore": case_command_line_restore,
    "restore-without-backup": case_restore_without_backup,
    "command-line-404": case_command_line_404,
    "command-line-usage": case_command_line_usage,
    "command-line-encoding": case_command_line_encoding,
    "command-line-beside-window": case_command_line_beside_window,
}
