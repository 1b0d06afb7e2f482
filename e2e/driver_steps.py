"""The program and the driver: starting Hostwick.exe, running the driver's steps against its
window (clicks, reading the window and its failure report, the system menu, console runs of
the command line) and the step sequences the cases share, each with the outcome it expects."""

import json
import re
import subprocess
from pathlib import Path

from checks import (CaseFailed, check, check_hosts, check_list_requests, check_nothing_started,
                    gives_number, log)
from facts import SUCCESS_TIP, windows_path

RUN_UNDER_WINE = Path(__file__).resolve().parent.parent / "testing" / "run_under_wine.sh"

WAIT_MS = 20000  # the driver's bound on every single wait
OUTPUT_LINES = 20  # how much of a program's output a failed step shows


class Driver:
    """The program and the driver .exe, run in a world_setup.World."""

    def start_hostwick(self, exe=None, cwd=None):
        """Starts the program (by default the built one, in the case's folder)."""
        self.hostwick = self.start_program(exe, cwd)

    def start_program(self, exe=None, cwd=None):
        """Starts another Hostwick.exe (by default the built one) and returns its process. Its
        output (the program's and Wine's) goes to a file of its own in the case's folder, so
        that a failed step can say whether the program had ended, with what and what it said."""
        started = getattr(self, "programs_started", [])
        self.programs_started = started
        output = self.work / ("hostwick-%d.out" % (len(started) + 1))
        # Into a file, not a pipe, for the reason drive() gives.
        with open(output, "wb") as out:
            process = subprocess.Popen(["wine", str(exe or self.hostwick_exe)], env=self.env,
                                       cwd=cwd or self.work, stdout=out,
                                       stderr=subprocess.STDOUT)
        started.append((process, output))
        return process

    def programs_said(self):
        """What became of each Hostwick.exe the case started: still running, or ended with its
        exit status and the end of its output."""
        said = []
        for number, (process, output) in enumerate(getattr(self, "programs_started", []), 1):
            code = process.poll()
            if code is None:
                said.append("Hostwick.exe #%d was still running" % number)
                continue
            lines = output.read_text("utf-8", "replace").splitlines()[-OUTPUT_LINES:]
            said.append("Hostwick.exe #%d had ended with exit status %d; its last output (%s):%s"
                        % (number, code, output.name,
                           "".join("\n    " + line for line in lines) or " none"))
        return "\n".join(said)

    def drive(self, *steps, timeout_ms=None, env=None):
        """Runs the driver's steps, each wait bounded by `timeout_ms` (default WAIT_MS); returns
        their reports, failing the case on a failed step. `env` adds to the environment the
        driver, and a program it starts, runs in."""
        timeout_ms = timeout_ms or WAIT_MS
        # Into a file, not a pipe: Wine services that the driver happens to start inherit its
        # output and would hold a pipe open long after the driver has ended.
        output = self.work / "driver.out"
        limit_s = timeout_ms / 1000 * (len(steps) + 1) + 30
        # Started through the one place a program under Wine is started once more: seen now
        # and then with cases starting side by side, wine ended with 1 within a second, before
        # the driver had finished even its first step and printed nothing. Such a start said
        # nothing of the program. The driver prints a report as each step ends, so a start that
        # printed nothing in 1.5 s never reached it.
        with open(output, "wb") as out:
            run = subprocess.run(["bash", str(RUN_UNDER_WINE), "wine", str(self.driver_exe),
                                  "--timeout-ms", str(timeout_ms), "--hostwick",
                                  windows_path(self.hostwick_exe), *steps],
                                 env={**self.env, **(env or {}),
                                      "HOSTWICK_TEST_LIMIT": "%d" % limit_s,
                                      "HOSTWICK_QUICK_START_MS": "1500"},
                                 cwd=self.work, stdout=out, stderr=subprocess.STDOUT)
        if run.returncode in (124, 137):
            raise CaseFailed("the driver did not finish: %s" % " ".join(steps))
        said = output.read_text("utf-8", "replace").splitlines()
        for line in said:
            if line.startswith("run_under_wine.sh:"):
                log("  " + line)
        reports = [json.loads(line) for line in said if line.startswith("{")]
        for report in reports:
            log("  driver: " + json.dumps(report, ensure_ascii=False))
        bad = [report for report in reports if not report.get("ok")]
        if bad or run.returncode != 0 or len(reports) != len(steps):
            # A window that does not come is the program ended (Wine died, or it failed before
            # its window) or a window that came late: what became of the program tells which.
            raise CaseFailed("the driver failed at %s (exit %d)\n%s" % (
                bad[0] if bad else "?", run.returncode,
                self.programs_said() or "no Hostwick.exe was started by the case"))
        return {report["step"]: report for report in reports}

    def wait_hostwick(self, seconds=30):
        try:
            return self.hostwick.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise CaseFailed("Hostwick.exe did not end within %d s" % seconds)

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.display, "-window", "root", str(path)],
                       check=True, timeout=30, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)


# -- the window


def close_and_expect_exit_zero(sandbox):
    sandbox.drive("find", "close")
    code = sandbox.wait_hostwick()
    check(code == 0, "Hostwick.exe exited with %d after its window was closed" % code)


def expect_failure_exit(sandbox):
    check(sandbox.wait_hostwick() == 1, "Hostwick.exe did not exit with 1 after a failure")


def dismiss_and_close(sandbox, steps):
    """After the driver's `steps` (ending with the report's 取消, then alive:0 and close): the
    window stayed after 取消, and closing it ended the program with a failure's code."""
    check(steps["alive"]["window"] and steps["alive"]["process"],
          "取消 on the report did not return to the window: %s" % steps["alive"])
    expect_failure_exit(sandbox)


def click_update(sandbox, outcome, *more_steps, clicks=1):
    """Command1 clicked `clicks` times in a row, ending in `outcome` ("success", "updated",
    "report"); `more_steps` follow the wait. Returns the driver's reports."""
    steps = sandbox.drive("find", *["click:Command1"] * clicks, "wait", *more_steps)
    check(steps["wait"]["outcome"] == outcome, "the update ended in %s" % steps["wait"])
    return steps


def run_update(sandbox, expected_hosts, expected_text1, requests=1, clicks=1, tip=SUCCESS_TIP):
    """Command1 clicked `clicks` times in a row, which must end in one successful update whose
    tip matches `tip`; returns the driver's reports."""
    steps = sandbox.drive("find", *["click:Command1"] * clicks, "wait", "read")
    check(steps["wait"]["outcome"] == "success", "the update did not succeed: %s" % steps["wait"])
    check(re.fullmatch(tip, steps["read"]["tip"]), "tip: %r" % steps["read"]["tip"])
    check(steps["read"]["text1"].encode("utf-8") == expected_text1,
          "Text1: %r" % steps["read"]["text1"])
    check_hosts(sandbox, expected_hosts, "after the update")
    check_list_requests(sandbox.requests(), requests)
    return steps


def update_in_window(sandbox, outcome):
    """Starts the program, clicks Command1 once, expects `outcome` and closes the window."""
    sandbox.start_hostwick()
    steps = click_update(sandbox, outcome, "read")
    close_and_expect_exit_zero(sandbox)
    return steps


def check_report(report, number, report_pattern):
    """The failure report, owned by the window, gives `number` and matches `report_pattern`."""
    check(report is not None, "no failure report came up")
    check(report["owned_by_main"], "the report is not owned by the window: %s" % report)
    check("Hostwick" in report["title"], "report title: %r" % report["title"])
    check(gives_number(report["text"], number),
          "the report does not give the number %d: %r" % (number, report["text"]))
    check(re.search(report_pattern, report["text"], re.IGNORECASE),
          "the report does not match /%s/: %r" % (report_pattern, report["text"]))


def expect_failure_report(sandbox, before, number, report_pattern, timeout_ms=None):
    """One click of Command1 that must end in the failure report; its 取消 returns to the
    window, and closing that ends the program with a failure's code."""
    steps = sandbox.drive("find", "click:Command1", "wait", "read", "dismiss", "alive:0", "close",
                          timeout_ms=timeout_ms)
    check_report(steps["wait"]["report"], number, report_pattern)
    check(steps["read"]["tip"] == "", "tip shows %r after a failure" % steps["read"]["tip"])
    dismiss_and_close(sandbox, steps)
    check_hosts(sandbox, before, "after the failure")
    sandbox.wait_until_settled()  # a launch the program should not have made has recorded itself
    check_nothing_started(sandbox)
    return steps


def system_command(sandbox, command, *more_steps):
    """Chooses the system menu's item `command` as WM_SYSCOMMAND, expecting no failure report;
    returns the driver's reports."""
    steps = sandbox.drive("find", "syscommand:%d" % command, *more_steps)
    check(steps["syscommand"]["report"] is None,
          "a failure report came up: %s" % steps["syscommand"])
    return steps


def menu(sandbox, keys):
    """Opens the system menu, presses `keys` and returns the tip it leaves."""
    steps = sandbox.drive("find", "menu:" + keys, "read")
    check(steps["menu"]["report"] is None, "a failure report came up: %s" % steps["menu"])
    return steps["read"]["tip"]


# -- the command line


def run_command(sandbox, argument, exit_code, line=None, console=True):
    """Runs Hostwick.exe ARGUMENT, which must end with `exit_code` without showing a window,
    and print `line` (a regular expression) as its one line when it has a console."""
    step = sandbox.drive(("run:" if console else "run-detached:") + argument)["run"]
    check(step["exit_code"] == exit_code, "%s exited with %d, not %d" % (
        argument, step["exit_code"], exit_code))
    check(step["windows"] == [], "%s showed %s" % (argument, step["windows"]))
    if console:
        # The console wraps lines at its width.
        printed = step["console"].replace("\n", "")
        check(re.fullmatch(line, printed), "%s printed %r, not /%s/" % (argument, printed, line))
    return step
