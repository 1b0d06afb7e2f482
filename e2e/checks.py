"""What the cases check of what the program did: the hosts file and its backup against the
expected bytes, the requests the test servers saw, the launches the recording stand-ins
wrote, the failure report's text, and the memory the driver measured."""

import difflib
import re

from facts import (CDN, FLUSH_COMMAND, MIRRORS, STARTF_USESHOWWINDOW, SW_SHOWMINIMIZED,
                   SYSTEM_FOLDER, number_text)


class CaseFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CaseFailed(message)


def log(message):
    print(message, flush=True)


def gives_number(text, number):
    """Whether `text` gives `number` as the program shows it (facts.number_text), as a number of
    its own, not as part of a longer one."""
    return re.search(r"(?<![0-9A-Za-z-])%s(?![0-9])" % re.escape(number_text(number)), text)


# -- the hosts file and its backup


def repr_lines(data):
    return ["<missing>"] if data is None else [repr(line) for line in data.splitlines(True)]


def check_hosts(sandbox, expected, when):
    actual = sandbox.read_hosts()
    if actual != expected:
        raise CaseFailed("the hosts file %s differs from the expected bytes:\n%s" % (
            when, "\n".join(difflib.unified_diff(
                repr_lines(expected), repr_lines(actual), "expected", "actual", lineterm=""))))


def check_backup(sandbox, expected, when):
    actual = sandbox.read_backup()
    check(actual == expected, "the backup %s is %r, not %r" % (when, actual, expected))
    left = [p.name for p in sandbox.hosts_path.parent.iterdir() if p.name.endswith(".tmp")]
    check(not left, "temporary files were left beside the hosts file %s: %s" % (when, left))


# -- the requests the test servers saw


def check_list_requests(requests, count, host=CDN):
    check(len(requests) == count, "the server for %s saw %d requests, not %d: %s"
          % (host, len(requests), count, requests))
    for request in requests:
        match = re.fullmatch(re.escape(MIRRORS[host][1]) + r"\?rNum=([0-9]+)", request["path"])
        check(request["method"] == "GET", "not a GET: %s" % request)
        check(match and 1 <= int(match.group(1)) <= 9999,
              "the path has no rNum from 1 to 9999: %s" % request["path"])
        headers = {name.lower(): value for name, value in request["headers"]}
        check(headers.get("host") == host, "wrong Host: %s" % headers)
        check("authorization" not in headers, "credentials were sent: %s" % headers)
        check(request["body_length"] == 0, "the request had a body: %s" % request)


# -- the launches the recording stand-ins wrote


def read_launch_log(log_path):
    if not log_path.exists():
        return []
    records, current = [], {}
    for line in log_path.read_text(encoding="utf-8").splitlines():
        if line == "end":
            records.append(current)
            current = {}
        elif "=" in line:
            key, value = line.split("=", 1)
            current[key] = value
    return records


def environment_of(record):
    """A record's environment as a dict of its variables, names in upper case."""
    variables = {}
    for entry in record.get("environment", "").split("\t"):
        name, _, value = entry.partition("=") if not entry.startswith("=") else ("", "", "")
        if name:
            variables[name.upper()] = value
    return variables


def same_folder(windows_folder, expected):
    """Whether a Windows folder as GetCurrentDirectory gives it is `expected`."""
    return windows_folder.rstrip("\\").lower() == expected.rstrip("\\").lower()


def check_system_environment(record):
    """The started program's environment holds the system's folders and nothing of the user's:
    besides PATH, SystemRoot and windir only what Wine adds to every process (its own WINE*
    variables and SystemDrive)."""
    variables = environment_of(record)
    check(variables.get("PATH") == SYSTEM_FOLDER,
          "the started program's PATH is %r" % variables.get("PATH"))
    for name in ("SYSTEMROOT", "WINDIR"):
        check(variables.get(name, "").lower() == "c:\\windows",
              "the started program's %s is %r" % (name, variables.get(name)))
    others = sorted(name for name in variables
                    if name not in ("PATH", "SYSTEMROOT", "WINDIR", "SYSTEMDRIVE") and
                    not name.startswith("WINE"))
    check(not others, "the started program got the variables %s" % others)


def check_flush_launched(launches):
    flushes = [r for r in launches if r["exe"].lower().endswith("\\system32\\ipconfig.exe")]
    check(len(flushes) == 1, "expected one start of system32's ipconfig.exe, saw %s" % launches)
    flush = flushes[0]
    check(flush["command_line"] == FLUSH_COMMAND, "flush command line: %r" % flush["command_line"])
    check(int(flush["flags"]) & STARTF_USESHOWWINDOW and
          int(flush["show_window"]) == SW_SHOWMINIMIZED, "the flush was not minimised: %s" % flush)
    check(same_folder(flush.get("cwd", ""), SYSTEM_FOLDER),
          "the flush did not start in the system folder: %s" % flush)
    check_system_environment(flush)


def flushes(sandbox):
    return [r for r in sandbox.launches()
            if r["exe"].lower().endswith("\\system32\\ipconfig.exe")]


def expect_flushes(sandbox, count):
    sandbox.wait_for_launches(count)
    sandbox.wait_until_settled(keep={"hostwick.exe"})  # one more than expected has shown
    seen = flushes(sandbox)
    check(len(seen) == count, "expected %d flushes, saw %s" % (count, sandbox.launches()))
    for flush in seen:
        check(flush["command_line"] == FLUSH_COMMAND, "flush command line: %r" % flush)


def check_nothing_started(sandbox):
    check(sandbox.launches() == [], "something was started: %s" % sandbox.launches())


# -- the daily update's copy and task


def check_daily_on(sandbox):
    copy = sandbox.install_folder / "Hostwick.exe"
    check(copy.is_file() and not sandbox.install_folder.is_symlink(), "no copy at %s" % copy)
    check(copy.read_bytes() == sandbox.hostwick_exe.read_bytes(),
          "the copy's bytes differ from the running program's")
    check(sorted(p.name for p in sandbox.install_folder.iterdir()) == ["Hostwick.exe"],
          "more than the copy in its folder: %s" % list(sandbox.install_folder.iterdir()))
    task = sandbox.task_folder / "Daily update"
    if not task.is_file():
        raise CaseFailed("no task \\Hostwick\\Daily update: %s" % list(
            sandbox.task_folder.parent.iterdir()))


def check_daily_off(sandbox):
    for folder, what in ((sandbox.install_folder, "the copy's folder"),
                         (sandbox.task_folder, "the task folder")):
        if folder.exists() or folder.is_symlink():
            raise CaseFailed("%s is still there: %s" % (what, list(folder.iterdir())))


# -- the failure report's text, and the memory the driver measured


def check_no_host_twice(text):
    """A report that says a reason once for all the addresses that gave it."""
    for host in MIRRORS:
        check(text.count(host) <= 1, "the report names %s more than once: %r" % (host, text))


def check_peak(peak, bound):
    log("  peak working set %.1f MB" % (peak / 2**20))
    check(0 < peak < bound, "peak working set %d bytes" % peak)


def check_memory(steps, bound):
    """The peak working set over the whole run, up to the driver's alive step after its
    outcome, within `bound`."""
    check(steps["alive"]["process"], "the program ended before its memory could be read")
    check_peak(steps["alive"]["peak_working_set"], bound)
