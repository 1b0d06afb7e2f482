"""The daily update: turning it on puts a copy of the program in Program Files and registers
the task, turning it off removes both, from the window's menu and from the command line; and
what it refuses (a swapped program file, a link where the copy would go, no Task Scheduler)."""

import re
import time

from checks import (CaseFailed, check, check_daily_off, check_daily_on, check_nothing_started,
                    gives_number, log)
from driver_steps import (close_and_expect_exit_zero, dismiss_and_close, run_command,
                          system_command)
from facts import (DAILY_COMMAND, DAILY_OFF, DAILY_ON_LINE, DAILY_ON_TIP,
                   ERROR_CANT_ACCESS_FILE, FAILURE, LIST, LIST_ADDRESSES, MEASURED, NOT_FOUND, OWN_SENTENCE,
                   PROGRAM_FILE_SWAPPED, SUCCESS_LINE, TASK_ARGUMENT, TEXT, windows_path)


def case_daily_menu(sandbox):
    """Through the window menu: turning on makes the copy and the task, turning off removes both.

    Wine's Task Scheduler keeps only that the task exists, not its action or triggers, so that
    is what is checked here; the definition is checked natively and at the COM boundary. Wine
    keeps a window's menus in its own process, so the item's check mark and text are checked by
    the window's own tests; here the command is chosen as a click on the item chooses it."""
    check_daily_off(sandbox)
    sandbox.trust_wine_user()
    sandbox.start_hostwick()
    for expected, check_state in ((DAILY_ON_TIP, check_daily_on),
                                  (re.escape(DAILY_OFF), check_daily_off)):
        steps = system_command(sandbox, DAILY_COMMAND, "read")
        check(re.fullmatch(expected, steps["read"]["tip"]), "tip: %r" % steps["read"]["tip"])
        check_state(sandbox)
    check_nothing_started(sandbox)
    close_and_expect_exit_zero(sandbox)


def case_daily_swapped_image(sandbox):
    """The window runs from a Downloads folder; a program of the user renames the running exe
    and puts another file under its name; 每天自动更新 then puts a copy byte-equal to the real exe
    in Program Files, or installs nothing and the report says why."""
    sandbox.trust_wine_user()
    folder, exe = sandbox.downloads_folder()
    real = exe.read_bytes()
    sandbox.start_hostwick(exe, cwd=folder)
    steps = sandbox.drive("find", "swap:" + windows_path(exe), "syscommand:%d" % DAILY_COMMAND)
    swap, report = steps["swap"], steps["syscommand"]["report"]
    log("  the rename %s" % ("worked" if swap["renamed"] else "was refused (%d)" % swap["error"]))
    if report is None:
        check(re.fullmatch(DAILY_ON_TIP, sandbox.drive("find", "read")["read"]["tip"]),
              "not turned on")
        check_daily_on(sandbox)
        check((sandbox.install_folder / "Hostwick.exe").read_bytes() == real,
              "the copy in Program Files is not the running program")
        close_and_expect_exit_zero(sandbox)
    else:
        check(re.search(r"(?<![0-9])[0-9]+(?![0-9])", report["text"]) and
              PROGRAM_FILE_SWAPPED in report["text"], "the report does not say why: %r" %
              report["text"])
        dismiss_and_close(sandbox, sandbox.drive("find", "dismiss", "alive:0", "close"))
        check_daily_off(sandbox)
    check(swap["renamed"] or exe.read_bytes() == real, "the program file changed")


def case_daily_reparse_point(sandbox):
    """A Program Files\\Hostwick that is a link is refused: the report, no task, and nothing
    written where the link points."""
    elsewhere = sandbox.work / "elsewhere"
    elsewhere.mkdir()
    (elsewhere / "Hostwick.exe").write_bytes(b"not to be replaced")
    sandbox.install_folder.symlink_to(elsewhere, target_is_directory=True)
    sandbox.start_hostwick()
    steps = sandbox.drive("find", "syscommand:%d" % DAILY_COMMAND, "dismiss", "alive:0", "close")
    report = steps["syscommand"]["report"]
    check(report is not None, "no failure report came up")
    check(report["owned_by_main"], "the report is not owned by the window: %s" % report)
    check(gives_number(report["text"], ERROR_CANT_ACCESS_FILE),
          "the report does not give the number %d: %r" % (ERROR_CANT_ACCESS_FILE, report["text"]))
    check(re.search(r"(?m)^C:\\Program Files\\Hostwick(\\Hostwick\.exe)?" +
                    re.escape(TEXT["kLineSeparator"]), report["text"]),
          "the report does not name the link: %r" % report["text"])
    dismiss_and_close(sandbox, steps)
    check(sandbox.install_folder.is_symlink(), "the link was replaced")
    check([p.name for p in elsewhere.iterdir()] == ["Hostwick.exe"] and
          (elsewhere / "Hostwick.exe").read_bytes() == b"not to be replaced",
          "something was written through the link: %s" % list(elsewhere.iterdir()))
    if sandbox.task_folder.exists():
        raise CaseFailed("a task was registered: %s" % list(sandbox.task_folder.iterdir()))


def case_daily_no_scheduler(sandbox):
    """Without a Task Scheduler to reach the daily update reports why, and makes nothing."""
    # Wine then cannot load the scheduler's COM server into the program.
    sandbox.override_dlls("taskschd=")
    sandbox.start_hostwick()
    steps = sandbox.drive("find", "syscommand:%d" % DAILY_COMMAND, "dismiss", "alive:0", "close")
    report = steps["syscommand"]["report"]
    check(report is not None, "no failure report came up")
    check(re.search(r"(?m)^\\Hostwick\\Daily update" + re.escape(TEXT["kLineSeparator"]),
                    report["text"]), "report: %r" % report["text"])
    check(re.search(re.escape(TEXT["kErrorPrefix"]) + r"-?[0-9]+", report["text"]),
          "no number in %r" % report["text"])
    dismiss_and_close(sandbox, steps)
    check_daily_off(sandbox)


# /daily's runs one after the other: the argument, the exit code, the pattern of the one line
# it prints, and the state it must leave. A switch counts in either spelling and case, and
# turning on or off what already is leaves it so.
DAILY_COMMAND_LINE = (
    ("/daily on", 0, DAILY_ON_LINE, check_daily_on),
    ("-DAILY ON", 0, DAILY_ON_LINE, check_daily_on),
    ("/daily off", 0, re.escape(DAILY_OFF), check_daily_off),
    ("/daily off", 0, re.escape(DAILY_OFF), check_daily_off),
    # Anything else is the usage.
    ("/daily sometimes", 2, re.escape(TEXT["kNotUnderstoodBefore"] + "sometimes" +
                                      TEXT["kUsageText"][:3]) + r".*/daily on 或 off.*",
     check_daily_off),
)


def case_daily_command_line(sandbox):
    """/daily on and /daily off do without a window what the menu item does, and say so in one
    line; /daily with anything else is the usage."""
    check_daily_off(sandbox)
    sandbox.trust_wine_user()
    for argument, exit_code, line, check_state in DAILY_COMMAND_LINE:
        run_command(sandbox, argument, exit_code, line)
        check_state(sandbox)
    check_nothing_started(sandbox)


RECORD_KEY = "HKLM\\SOFTWARE\\Hostwick"


def read_record(sandbox):
    """The automatic runs' record as the program left it in the machine's registry, as a dict
    of its fields; None when there is none."""
    text = sandbox.read_registry_value(RECORD_KEY, "LastAutomaticRun")
    if text is None:
        return None
    return dict(line.split("=", 1) for line in text.split("\r\n"))


def check_record_time(record, earliest, latest):
    check(earliest <= record["time"] <= latest,
          "the record's time %r is not the run's (%s to %s)" % (record["time"], earliest, latest))


def minute_now():
    return time.strftime("%Y-%m-%d %H:%M")


def case_daily_record(sandbox):
    """The task's command leaves its record in HKLM\\SOFTWARE\\Hostwick, where only
    administrators can write: when it started, the network (unknown to Wine, which names none),
    an update with what it verified, a failed run with its report's first line and number, also
    one that could not begin beside the open window. Other commands leave none."""
    sandbox.serve(LIST)
    # Nothing to restore: said as such (exit code 3), and no record either.
    run_command(sandbox, "/restore", 3, ".*")
    check(read_record(sandbox) is None, "a /restore left a record")

    earliest = minute_now()
    run_command(sandbox, TASK_ARGUMENT, 0, SUCCESS_LINE)
    record = read_record(sandbox)
    check(record is not None, "no record after %s" % TASK_ARGUMENT)
    log("  the record after the update: %r" % record)
    check_record_time(record, earliest, minute_now())
    check(record["end"] == "updated", "end: %r" % record["end"])
    check(int(record["verified"]) >= 1 and record["warning"] == "0", "record: %r" % record)
    check(re.fullmatch(MEASURED, record["detail"]), "detail: %r" % record["detail"])
    # A network Windows names is recorded by its name; none named, no name is made up.
    check(record.get("network") != "", "an empty network name: %r" % record)

    # The list gone and its addresses (the block's pins now) refusing: a re-proof could not
    # keep the block, and the download fails.
    sandbox.stop_server()
    sandbox.serve(NOT_FOUND)
    sandbox.world(addresses={address: "closed" for address in LIST_ADDRESSES.values()})
    earliest = minute_now()
    run_command(sandbox, TASK_ARGUMENT, 1, ".*")
    record = read_record(sandbox)
    log("  the record after the failure: %r" % record)
    check_record_time(record, earliest, minute_now())
    check(record["end"] == "failed" and record["number"] == "404", "record: %r" % record)
    check(record["detail"] == TEXT["kDownloadFailedSentence"],
          "the detail is not the report's first line: %r" % record["detail"])

    # Beside the open window the run cannot begin; that is its record too.
    sandbox.start_hostwick()
    sandbox.drive("find")
    run_command(sandbox, TASK_ARGUMENT, 1, ".*")
    record = read_record(sandbox)
    log("  the record beside the window: %r" % record)
    check(record["end"] == "failed" and int(record["number"]) == FAILURE["kAnotherHostwickRuns"],
          "record: %r" % record)
    check(record["detail"] == OWN_SENTENCE[FAILURE["kAnotherHostwickRuns"]],
          "the detail is not the report's first line: %r" % record["detail"])
    close_and_expect_exit_zero(sandbox)


CASES = {
    "daily-menu": case_daily_menu,
    "daily-swapped-image": case_daily_swapped_image,
    "daily-reparse-point": case_daily_reparse_point,
    "daily-no-scheduler": case_daily_no_scheduler,
    "daily-command-line": case_daily_command_line,
    "daily-record": case_daily_record,
}
