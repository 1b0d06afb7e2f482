#!/usr/bin/env python3
"""Runs the shipped Hostwick.exe end to end in a world of its own, and checks what it did.

  run_case.py list
      Prints the cases' names, one a line.
  run_case.py prepare --base DIR
      Makes the test certificates and a fresh Wine prefix under DIR, once per test run.
  run_case.py case NAME --base DIR --work DIR --hostwick EXE --driver EXE --recorder EXE
              --planted-dll DLL
      Runs one case (see CASES) against a copy of that prefix.
  run_case.py demo --base DIR --work DIR --hostwick EXE --driver EXE --recorder EXE
      One update, printed for a person: the hosts file's diff, the request, a screenshot.
  run_case.py report --base DIR --work DIR --hostwick EXE --driver EXE --recorder EXE
              --screenshot PNG
      One update offline, in Chinese: the failure report's text and a screenshot of it.
  run_case.py check --base DIR --work DIR --hostwick EXE --driver EXE --recorder EXE
              --screenshot PNG
      The menu's check of a block whose github.com address is reset, in Chinese: its table
      and a screenshot of its window.
  run_case.py bench --runs N --base DIR --work DIR --hostwick EXE --driver EXE --recorder EXE
      Time from the click to the success message, median of N runs, with the CDN healthy and
      with it stalling (a mirror standing in).

The program's addresses and paths are constants, so a case gives it a sandbox instead: a
private mount and network namespace with only loopback (testing/sandbox/enter.sh), an
/etc/hosts that sends cdn.jsdelivr.net and github.com to 127.0.0.1 and each other address of
the list to a loopback address of its own (MIRRORS), a CA bundle that also trusts the test CA,
test HTTPS servers on port 443 of those addresses, its own Xvfb and its own Wine prefix. The window is
driven from outside by the driver .exe; a recording stand-in replaces system32's ipconfig.exe and
rundll32.exe, so every launch is seen and nothing real is started. The cases of planted files
copy the program into a folder of its own, as a download would be, and put files there that
a standard user could have written.

Exit code: 0 passed, 1 failed, 77 skipped (no namespaces here). Every process a case starts
is stopped by its own id when the case ends, passed or failed.
"""

import argparse
import difflib
import json
import os
import re
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import time
from pathlib import Path
from urllib.parse import urlsplit

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent
FIXTURES = HERE / "fixtures"
TOOLKIT = SOURCE / "testing" / "sandbox"
sys.path.insert(0, str(TOOLKIT))
import program_facts  # noqa: E402  (testing/sandbox/program_facts.py)
import xvfb  # noqa: E402  (testing/sandbox/xvfb.py)
import world  # noqa: E402  (testing/sandbox/world.py)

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
SUCCESS_MESSAGE = "\u606d\u559c\u6210\u529f\uff01\u8bb0\u5f97\u6700\u597d\u6bcf\u5929\u66f4\u65b0\u4e00\u4e0b\u54df~~"
# The success's second line, what the update measured: "已验证 N 个地址，<name> <time> ms".
MEASURED = (re.escape(program_facts.texts()["kMeasuredBefore"]) + r"[1-9][0-9]*" +
            re.escape(program_facts.texts()["kMeasuredAfter"]) + r"[a-z0-9.-]+ [0-9]+ ms")
# The tip after an update that succeeded, and /update's console line (its line breaks as the
# console keeps them).
SUCCESS_TIP = re.escape(SUCCESS_MESSAGE) + r"\r\n" + MEASURED
SUCCESS_LINE = re.escape(SUCCESS_MESSAGE) + r"\r?" + MEASURED
RESTORED_MESSAGE = "\u5df2\u6062\u590d\u66f4\u65b0\u524d\u7684 hosts \u6587\u4ef6"
REMOVED_MESSAGE = "\u5df2\u79fb\u9664 GitHub \u533a\u5757"
FLUSH_COMMAND = '"C:\\windows\\system32\\ipconfig.exe" /flushdns'
SEARCH_COMMAND = "Rundll32.exe url.dll, FileProtocolHandler https://github.com/search?q=&type="
SW_SHOWNORMAL = 1
SW_SHOWMINIMIZED = 2
STARTF_USESHOWWINDOW = 1
ERROR_ACCESS_DENIED = 5
ERROR_CANT_ACCESS_FILE = 1920  # Win32's, which the program gives for a link where its copy would go
# The program's own failure numbers (platform/failure_numbers.h), and its texts (app/texts.h):
# the report's sentence for each own number, and the reason on an address's line.
FAILURE = program_facts.failure_numbers()
INTERNET = program_facts.internet_errors()  # the WinINet codes the program's client reports
TEXT = program_facts.texts()
OWN_SENTENCE = program_facts.own_sentences()
ADDRESS_REASON = program_facts.address_reasons()
# " （错误 <number>）", how the report and a failure's console line end.
NUMBER_LINE = TEXT["kNumberBefore"] + "%d" + TEXT["kNumberAfter"]


def failure_line(number, sentence):
    """The pattern of a failure's console line: `sentence` (a pattern) first, the number last."""
    return sentence + "(?: .*)? " + re.escape(NUMBER_LINE % number)


def address_line(host, reason):
    """The pattern of the report's whole line for `host`, failed for `reason` (a pattern)."""
    return "(?m)^" + re.escape(host + TEXT["kLineSeparator"]) + reason + r"\r?$"


def counted_line(count, reason, multiline=True):
    """The pattern of the report's line for `count` addresses that failed for `reason`; without
    `multiline`, for joining after another pattern that sets the flag."""
    return ("(?m)^" if multiline else "^") + re.escape("%d%s%s" % (count, TEXT["kAddressesCountedAfter"],
                                           TEXT["kLineSeparator"])) + reason + r"\r?$"


def check_no_host_twice(text):
    """A report that says a reason once for all the addresses that gave it."""
    for host in MIRRORS:
        check(text.count(host) <= 1, "the report names %s more than once: %r" % (host, text))


# The window's own system menu items, after a separator at the menu's end, and their ids
# (app/system_menu_ids.h).
MENU = program_facts.menu_ids()
# The window menu's 每天自动更新, and what the label says after turning it on and off.
DAILY_COMMAND = MENU["kDailyUpdateMenuId"]
DAILY_ON = "\u5df2\u5f00\u542f\u6bcf\u5929\u81ea\u52a8\u66f4\u65b0"
DAILY_OFF = "\u5df2\u5173\u95ed\u6bcf\u5929\u81ea\u52a8\u66f4\u65b0"
INVALID_ARGUMENT = FAILURE["kInvalidArgument"]  # input the program cannot work with
NO_BACKUP = FAILURE["kNoBackup"]  # a restore without a backup
RESTORE_MENU_ID, REMOVE_MENU_ID = MENU["kRestoreMenuId"], MENU["kRemoveBlockMenuId"]
CHECK_MENU_ID = MENU["kCheckMenuId"]
# 每天自动更新 comes last, after them.
RESTORE_KEYS, REMOVE_KEYS = "end,up,up,return", "end,up,return"
WAIT_MS = 20000  # the driver's bound on every single wait
WINE_ENV = {"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}
# Wine's own programs, which run in a prefix for as long as its server does.
WINE_OWN_PROGRAMS = {"services.exe", "winedevice.exe", "plugplay.exe", "svchost.exe", "rpcss.exe",
                     "explorer.exe", "conhost.exe"}
# The one account Wine 8 has: every file's owner, with full control.
WINE_USER_SID = "S-1-5-21-0-0-0-1000"
# 程序文件已被替换, how the program says its file is no longer the one it runs from.
PROGRAM_FILE_SWAPPED = "\u7a0b\u5e8f\u6587\u4ef6\u5df2\u88ab\u66ff\u6362"
# Wine starts its builtin ipconfig.exe and rundll32.exe whatever file lies in system32, unless
# told to prefer the native one: here, the recording stand-in. Wine hands WINEDLLOVERRIDES on
# even to a child that the program gives an environment of its own.
RECORDED_PROGRAMS = ("ipconfig.exe", "rundll32.exe")
CASE_DLL_OVERRIDES = "mscoree,mshtml=;ipconfig.exe,rundll32.exe=n"
# The list's addresses (fixtures/list.txt), each serving the GitHub names under the test
# authority: the world every case runs in unless it makes its own, where the update proves the
# list's addresses as it would on a healthy network.
LIST_ADDRESSES = {"github.com": "140.82.112.3", "raw.githubusercontent.com": "185.199.108.133",
                  "github.global.ssl.fastly.net": "151.101.1.194"}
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
                 re.escape(TEXT["kCheckFasterHeader"]))
# The summary above them while github.com's address fails and a faster one verified.
CHECK_FAILING = "1" + re.escape(TEXT["kCheckFailedAfter"] + TEXT["kSummarySeparator"] +
                                TEXT["kCheckWouldSwitch"])
ERROR_MOD_NOT_FOUND = 126
ERROR_PROC_NOT_FOUND = 127


# The inside of a case ends itself after this many seconds, cleaning up, well before CTest's
# own limit would kill it without a chance to stop what it started.
CASE_BUDGET_SECONDS = 150


class CaseFailed(Exception):
    pass


class Interrupted(Exception):
    pass


def interrupt(signum, _frame):
    raise Interrupted("stopped by signal %d" % signum)


def check(condition, message):
    if not condition:
        raise CaseFailed(message)


def fixture(name):
    return (FIXTURES / name).read_bytes()


def log(message):
    print(message, flush=True)


# ----------------------------------------------------------------------------------------
# The sandbox


def enter_sandbox(args, argv):
    """Runs this script again inside fresh namespaces and returns its exit code: 77 when this
    system allows none."""
    base, work = Path(args.base), Path(args.work)
    check((base / "prefix" / "system.reg").exists(),
          "no prepared Wine prefix in %s: run 'run_case.py prepare' first" % base)
    if work.exists():
        shutil.rmtree(work)
    work.mkdir(parents=True)
    hosts = work / "etc-hosts"
    # Offline, no name but the machine's own resolves.
    hosts.write_bytes(b"127.0.0.1 localhost\n" if args.command == "report" else SANDBOX_HOSTS)
    # Each case starts the wineserver of its own prefix inside the namespace, so the calling
    # session's server needs no hiding.
    child = subprocess.Popen(
        ["bash", str(TOOLKIT / "enter.sh"), "--net", "--trust-ca", str(base / "certs" / "ca.pem"),
         "--hosts", str(hosts), "--shared-wineserver", "--",
         sys.executable, str(Path(__file__).resolve()), *argv, "--inside"],
        start_new_session=True)
    signal.signal(signal.SIGTERM, interrupt)
    try:
        return child.wait()
    except (Interrupted, KeyboardInterrupt):
        # Let the inside stop its own processes first; then make sure.
        os.killpg(child.pid, signal.SIGTERM)
        try:
            child.wait(timeout=30)
        except subprocess.TimeoutExpired:
            os.killpg(child.pid, signal.SIGKILL)
            child.wait()
        log("FAIL: interrupted")
        return 1


# Files of system32 that a case writes, so each case needs its own copy of them.
WRITTEN_IN_SYSTEM32 = ("ipconfig.exe", "rundll32.exe", "drivers", "tasks")


def copy_prefix(source, target):
    """Copies a Wine prefix. The DLLs of system32, most of its 700 MB, are hard links: Wine
    never writes them, and a dozen full copies at once would fill a small CI disk."""
    system32 = source / "drive_c" / "windows" / "system32"

    def link_or_copy(from_path, to_path):
        relative = Path(from_path).relative_to(system32) if Path(from_path).is_relative_to(
            system32) else None
        if relative is not None and relative.parts[0].lower() not in WRITTEN_IN_SYSTEM32:
            try:
                os.link(from_path, to_path)
                return to_path
            except OSError:
                pass
        return shutil.copy2(from_path, to_path)

    shutil.copytree(source, target, symlinks=True, copy_function=link_or_copy)


class Sandbox:
    """One case's world inside the namespaces enter.sh made: its X, Wine and server."""

    def __init__(self, base, work, hostwick, driver, recorder, planted_dll=None):
        self.base = Path(base)
        self.work = Path(work)
        self.hostwick_exe = Path(hostwick)
        self.driver_exe = Path(driver)
        self.recorder_exe = Path(recorder)
        self.planted_dll = Path(planted_dll) if planted_dll else None
        self.load_log = self.work / "loads.log"
        self.prefix = self.work / "prefix"
        self.requests_log = self.work / "requests.jsonl"
        self.launch_log = self.work / "launches.log"
        self.env = None
        self.xvfb = None
        self.servers = []
        self.server_of = {}
        self.worlds = []
        self.worlds_made = 0
        self.hostwick = None

    # -- setup

    def __enter__(self):
        try:
            self._set_up()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _set_up(self):
        self.requests_log.touch()
        self._start_xvfb()
        copy_prefix(self.base / "prefix", self.prefix)
        system32 = self.prefix / "drive_c" / "windows" / "system32"
        for name in RECORDED_PROGRAMS:
            shutil.copyfile(self.recorder_exe, system32 / name)
        self.env = {**os.environ, **WINE_ENV, "WINEPREFIX": str(self.prefix),
                    "WINEDLLOVERRIDES": CASE_DLL_OVERRIDES, "DISPLAY": self.display,
                    "HOSTWICK_RECORD_LAUNCH_LOG": windows_path(self.launch_log),
                    "HOSTWICK_RECORD_LOAD_LOG": windows_path(self.load_log)}
        # One server up front, so that the program and the driver never race to start it.
        subprocess.run(["wineserver", "-p"], env=self.env, check=True, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The update proves the list's addresses before it writes them: here they are sound.
        self.world(addresses={address: "serve" for address in LIST_ADDRESSES.values()})

    def _start_xvfb(self):
        try:
            self.xvfb, self.display = xvfb.start("1024x768x24", self.work / "xvfb.log")
        except xvfb.XvfbFailed as failure:
            raise CaseFailed(str(failure))

    # -- the world the program sees

    @property
    def system32(self):
        return self.prefix / "drive_c" / "windows" / "system32"

    def put_in_system32(self, name, source):
        """Puts `source` in place of system32's `name` (None: removes it). The file is
        unlinked first: system32's files may be hard links into the prepared prefix."""
        target = self.system32 / name
        if target.exists():
            target.unlink()
        if source is not None:
            shutil.copyfile(source, target)

    def override_dlls(self, overrides, replace=False):
        """Adds to (or, with `replace`, sets) the DLLs Wine loads other than by default."""
        self.env["WINEDLLOVERRIDES"] = overrides if replace else (
            self.env["WINEDLLOVERRIDES"] + ";" + overrides)

    def loads(self):
        """The lines the recording stand-in DLL wrote, one per load."""
        if not self.load_log.exists():
            return []
        return self.load_log.read_text(encoding="utf-8").splitlines()

    @property
    def hosts_path(self):
        return self.prefix / "drive_c" / "windows" / "system32" / "drivers" / "etc" / "hosts"

    def read_hosts(self):
        return self.hosts_path.read_bytes() if self.hosts_path.exists() else None

    @property
    def backup_path(self):
        return self.hosts_path.with_name("hosts.hostwick.bak")

    def read_backup(self):
        return self.backup_path.read_bytes() if self.backup_path.exists() else None

    def stop_server(self, host=CDN):
        """Stops the test server for `host`, so that another can take its place."""
        server = self.server_of.pop(host, None)
        if server and server.poll() is None:
            server.terminate()
            server.wait(timeout=10)
        (self.work / ("server-%s.ready" % host)).unlink(missing_ok=True)

    @property
    def install_folder(self):
        """%ProgramFiles%\\Hostwick, where turning the daily update on puts the copy."""
        return self.prefix / "drive_c" / "Program Files" / "Hostwick"

    @property
    def task_folder(self):
        """Where Wine's Task Scheduler keeps the tasks of the folder \\Hostwick, one file each."""
        return self.prefix / "drive_c" / "windows" / "system32" / "tasks" / "Hostwick"

    def serve(self, answer, certificate="server", host=CDN, mode="serve"):
        """Starts a test server for `host` on its loopback address, port 443, with `answer` for
        the list's path there; `mode` "stall" or "full-backlog" makes one that never answers."""
        address, path = MIRRORS[host]
        routes = self.work / ("routes-%s.json" % host)
        routes.write_text(json.dumps({path: answer}))
        ready = self.work / ("server-%s.ready" % host)
        certs = self.base / "certs"
        log_path = self.log_of(host)
        log_path.touch()
        server = subprocess.Popen(
            [sys.executable, str(TOOLKIT / "https_server.py"), "--routes", str(routes),
             "--log", str(log_path), "--port", "443", "--bind", address,
             "--cert", str(certs / (certificate + ".pem")),
             "--key", str(certs / (certificate + ".key")),
             "--ready-file", str(ready), "--lifetime", "300", "--mode", mode],
            stdout=subprocess.DEVNULL)
        self.servers.append(server)
        self.server_of[host] = server
        deadline = time.monotonic() + 15
        while not ready.exists():
            check(server.poll() is None, "the test server for %s did not start" % host)
            check(time.monotonic() < deadline, "the test server for %s did not get ready" % host)
            time.sleep(0.05)

    def world(self, **description):
        """Starts the addresses' TLS servers and the DNS resolvers of testing/sandbox/world.py
        (see there for the description: addresses=, names=, resolvers=, system_resolver=), with
        the test certificates; returns the world, whose connections() and queries() tell what
        the program did. It stops with the case, or when the next one starts: one world at a
        time, so a case's own takes the place of the list's sound one it started in."""
        for earlier in self.worlds:
            earlier.stop()
        self.worlds = []
        started = world.World(self.work / ("world-%d" % self.worlds_made), self.base / "certs",
                              **description)
        self.worlds_made += 1
        try:
            started.start()
        except world.WorldError as error:
            raise CaseFailed(str(error))
        self.worlds.append(started)
        return started

    def log_of(self, host):
        return self.requests_log if host == CDN else \
            self.work / ("requests-%s.jsonl" % host)

    def requests(self, host=CDN):
        log_path = self.log_of(host)
        if not log_path.exists():
            return []
        lines = log_path.read_text(encoding="utf-8").splitlines()
        return [json.loads(line) for line in lines if line.strip()]

    def launches(self):
        """The recording stand-ins' records, each a dict of its fields, in the order they were
        written. A stand-in started with the program's own environment, which lacks the log's
        variable, writes beside itself in system32."""
        records = []
        for log_path in (self.launch_log, *(self.system32 / (name + ".log")
                                            for name in RECORDED_PROGRAMS)):
            records.extend(read_launch_log(log_path))
        return sorted(records, key=lambda record: int(record.get("time", 0)))

    def programs_running(self):
        """The names of the Windows programs running in this case's namespaces, but Wine's own."""
        world = os.readlink("/proc/self/ns/mnt")
        names = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                if os.readlink("/proc/%s/ns/mnt" % entry) != world:
                    continue
                with open("/proc/%s/cmdline" % entry, "rb") as cmdline:
                    program = cmdline.read().split(b"\0")[0].decode("utf-8", "replace")
            except OSError:
                continue  # ended meanwhile
            # Wine names each process by its Windows path.
            name = program.replace("\\", "/").rsplit("/", 1)[-1].lower()
            if name.endswith(".exe") and name not in WINE_OWN_PROGRAMS:
                names.append(name)
        return names

    def wait_until_settled(self, keep=(), seconds=15):
        """Waits until every program started in this case has ended, but those named in
        `keep`; whatever they record is then written."""
        deadline = time.monotonic() + seconds
        waited_for = set()
        while True:
            running = [name for name in self.programs_running() if name not in keep]
            if not running:
                if waited_for:
                    log("  waited for %s to end" % ", ".join(sorted(waited_for)))
                return
            waited_for.update(running)
            check(time.monotonic() < deadline,
                  "still running %d s on: %s" % (seconds, ", ".join(running)))
            time.sleep(0.05)

    def wait_for_launches(self, count, seconds=30):
        deadline = time.monotonic() + seconds
        while len(self.launches()) < count and time.monotonic() < deadline:
            time.sleep(0.1)
        return self.launches()

    # -- the program and the driver

    def start_hostwick(self, exe=None, cwd=None):
        """Starts the program (by default the built one, in the case's folder)."""
        self.hostwick = subprocess.Popen(["wine", str(exe or self.hostwick_exe)], env=self.env,
                                         cwd=cwd or self.work, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)

    def trust_wine_user(self):
        """Names Wine's one user as a writer the daily update's copy may have, in the machine's
        registry, where on Windows only an administrator can: Wine gives every file to that
        user, so without it no folder there would pass the program's check."""
        subprocess.run(["wine", "reg", "add", "HKLM\\SOFTWARE\\Hostwick", "/v",
                        "DailyCopyWriters", "/t", "REG_SZ", "/d", WINE_USER_SID, "/f"],
                       env=self.env, check=True, timeout=60, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def downloads_folder(self):
        """A folder of the user's with a copy of the program, which is also the working
        folder the program is started in; returns it and the copy's path."""
        folder = self.prefix / "drive_c" / "users" / "Public" / "Downloads" / "hostwick"
        folder.mkdir(parents=True)
        exe = folder / "Hostwick.exe"
        shutil.copyfile(self.hostwick_exe, exe)
        return folder, exe

    def drive(self, *steps, timeout_ms=None, env=None):
        """Runs the driver's steps, each wait bounded by `timeout_ms` (default WAIT_MS); returns
        their reports, failing the case on a failed step. `env` adds to the environment the
        driver, and a program it starts, runs in."""
        timeout_ms = timeout_ms or WAIT_MS
        # Into a file, not a pipe: Wine services that the driver happens to start inherit its
        # output and would hold a pipe open long after the driver has ended.
        output = self.work / "driver.out"
        for attempt in (1, 2):
            started = time.monotonic()
            try:
                with open(output, "wb") as out:
                    run = subprocess.run(["wine", str(self.driver_exe), "--timeout-ms",
                                          str(timeout_ms), "--hostwick",
                                          windows_path(self.hostwick_exe), *steps],
                                         env={**self.env, **(env or {})}, cwd=self.work,
                                         stdout=out, stderr=subprocess.DEVNULL,
                                         timeout=timeout_ms / 1000 * (len(steps) + 1) + 30)
            except subprocess.TimeoutExpired:
                raise CaseFailed("the driver did not finish: %s" % " ".join(steps))
            took = time.monotonic() - started
            reports = [json.loads(line)
                       for line in output.read_text("utf-8", "replace").splitlines()
                       if line.startswith("{")]
            # Seen now and then with cases starting side by side: wine ended with 1 within a
            # second, before the driver had finished even its first step (the driver itself
            # ends with 0, 2 or 3). That start said nothing of the program; one more is made.
            if reports or run.returncode in (0, 2, 3) or took > 1.5 or attempt == 2:
                break
            log("  the driver's wine ended with %d after %.2f s, before any step; starting it "
                "once more" % (run.returncode, took))
        for report in reports:
            log("  driver: " + json.dumps(report, ensure_ascii=False))
        bad = [report for report in reports if not report.get("ok")]
        check(not bad and run.returncode == 0 and len(reports) == len(steps),
              "the driver failed at %s (exit %d)" % (bad[0] if bad else "?", run.returncode))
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

    # -- teardown: each process by its own id

    def __exit__(self, *exc):
        if self.hostwick and self.hostwick.poll() is None:
            self.hostwick.kill()
            self.hostwick.wait()
        if self.env:
            subprocess.run(["wineserver", "-k"], env=self.env, timeout=30,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for started in self.worlds:
            started.stop()
        # A prefix is large; the case's logs and files beside it are what is worth keeping.
        shutil.rmtree(self.prefix, ignore_errors=True)
        for process in (*self.servers, self.xvfb):
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        return False


# ----------------------------------------------------------------------------------------
# What every case checks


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


def check_hosts(sandbox, expected, when):
    actual = sandbox.read_hosts()
    if actual != expected:
        raise CaseFailed("the hosts file %s differs from the expected bytes:\n%s" % (
            when, "\n".join(difflib.unified_diff(
                repr_lines(expected), repr_lines(actual), "expected", "actual", lineterm=""))))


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


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def same_folder(windows_folder, expected):
    """Whether a Windows folder as GetCurrentDirectory gives it is `expected`."""
    return windows_folder.rstrip("\\").lower() == expected.rstrip("\\").lower()


SYSTEM_FOLDER = "C:\\windows\\system32"


def repr_lines(data):
    return ["<missing>"] if data is None else [repr(line) for line in data.splitlines(True)]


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


def run_update(sandbox, expected_hosts, expected_text1, requests=1, clicks=1):
    """Command1 clicked `clicks` times in a row, which must end in one successful update;
    returns the driver's reports."""
    steps = sandbox.drive("find", *["click:Command1"] * clicks, "wait", "read")
    check(steps["wait"]["outcome"] == "success", "the update did not succeed: %s" % steps["wait"])
    check(re.fullmatch(SUCCESS_TIP, steps["read"]["tip"]), "tip: %r" % steps["read"]["tip"])
    check(steps["read"]["text1"].encode("utf-8") == expected_text1,
          "Text1: %r" % steps["read"]["text1"])
    check_hosts(sandbox, expected_hosts, "after the update")
    check_list_requests(sandbox.requests(), requests)
    return steps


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


def close_and_expect_exit_zero(sandbox):
    sandbox.drive("find", "close")
    code = sandbox.wait_hostwick()
    check(code == 0, "Hostwick.exe exited with %d after its window was closed" % code)


def expect_failure_report(sandbox, before, number, description, timeout_ms=None):
    """One click of Command1 that must end in the failure report and a non-zero exit."""
    steps = sandbox.drive("find", "click:Command1", "wait", "read", "dismiss",
                          timeout_ms=timeout_ms)
    report = steps["wait"]["report"]
    check(report is not None, "no failure report came up")
    check(report["owned_by_main"], "the report is not owned by the window: %s" % report)
    check("Hostwick" in report["title"], "report title: %r" % report["title"])
    check(re.search(r"(?<![0-9])%d(?![0-9])" % number, report["text"]),
          "the report does not give the number %d: %r" % (number, report["text"]))
    check(re.search(description, report["text"], re.IGNORECASE),
          "the report's description does not match /%s/: %r" % (description, report["text"]))
    check(steps["read"]["tip"] == "", "tip shows %r after a failure" % steps["read"]["tip"])
    code = sandbox.wait_hostwick()
    check(code != 0, "Hostwick.exe exited with 0 after a failure")
    check_hosts(sandbox, before, "after the failure")
    sandbox.wait_until_settled()  # a launch the program should not have made has recorded itself
    check(sandbox.launches() == [], "something was started: %s" % sandbox.launches())
    return steps


# ----------------------------------------------------------------------------------------
# The cases

LIST = {"status": 200, "body_file": str(FIXTURES / "list.txt")}
CLEANED = fixture("list.cleaned.txt")


def appended(before):
    return before + b"\r\n" + CLEANED + b"\r\n"


def case_first_update(sandbox):
    """Wine's own hosts file gets CR LF, the cleaned list and CR LF; Text1 holds the list."""
    before = sandbox.read_hosts()
    check(before and b"localhost" in before, "the prefix has no hosts file of its own")
    sandbox.serve(LIST)
    sandbox.start_hostwick()
    run_update(sandbox, appended(before), CLEANED)
    check_flush_launched(sandbox.wait_for_launches(1))
    close_and_expect_exit_zero(sandbox)


def case_second_update(sandbox):
    """A block is rewritten in place, and a second update of the same list adds nothing."""
    sandbox.hosts_path.write_bytes(fixture("hosts.with-block.txt"))
    expected = fixture("hosts.with-block.expected.txt")
    sandbox.serve(LIST)
    sandbox.start_hostwick()
    run_update(sandbox, expected, CLEANED, requests=1)
    run_update(sandbox, expected, CLEANED, requests=2)
    close_and_expect_exit_zero(sandbox)


def case_encodings(sandbox):
    """GBK and UTF-8 comments, a BOM and an unterminated last line survive byte for byte."""
    sandbox.hosts_path.write_bytes(fixture("hosts.encodings.bin"))
    sandbox.serve(LIST)
    sandbox.start_hostwick()
    run_update(sandbox, fixture("hosts.encodings.expected.bin"), CLEANED)
    close_and_expect_exit_zero(sandbox)


def case_missing_file(sandbox):
    """A missing hosts file is created and receives the list."""
    sandbox.hosts_path.unlink()
    sandbox.serve(LIST)
    sandbox.start_hostwick()
    run_update(sandbox, appended(b""), CLEANED)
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


# The downloads that must fail: the server's answer (None: no server at all), the failure's
# number and a pattern its description must match.
BAD_DOWNLOADS = {
    "http-404": ({"status": 404, "body": "Not Found"}, "server", 404,
                 address_line(CDN, re.escape(TEXT["kHttpStatusReason"] + "404"))),
    "http-500": ({"status": 500, "body": "Internal Server Error"}, "server", 500,
                 address_line(CDN, re.escape(TEXT["kHttpStatusReason"] + "500"))),
    "no-markers": ({"status": 200, "body_file": str(FIXTURES / "list.no-markers.txt")},
                   "server", INVALID_ARGUMENT, r"GitHub Host Start"),
    # The system's words, or the program's where wininet.dll has none (as under Wine).
    "untrusted-certificate": (LIST, "untrusted", INTERNET["kInternetUntrustedAuthority"],
                              address_line(CDN, r".*(certificat|证书).*")),
    # Every address fails alike: said once, the addresses counted, and what to do.
    "no-server": (None, None, INTERNET["kInternetCannotConnect"],
                  "(?m)" + re.escape(TEXT["kNetworkNextStep"]) + r"\r\n\r\n" +
                  counted_line(len(MIRRORS), r".*\u8fde\u63a5.*", multiline=False)),
}


def case_bad_download(sandbox, name):
    answer, certificate, number, description = BAD_DOWNLOADS[name]
    before = sandbox.read_hosts()
    if answer is not None:
        sandbox.serve(answer, certificate)
    sandbox.start_hostwick()
    steps = expect_failure_report(sandbox, before, number, description)
    check_no_host_twice(steps["wait"]["report"]["text"])
    # The TLS handshake fails before any request is made in the certificate case.
    check_list_requests(sandbox.requests(), 1 if certificate == "server" else 0)


def case_no_end_marker(sandbox):
    """A block without its end marker gives the report and leaves the file alone."""
    before = fixture("hosts.no-end-marker.txt")
    sandbox.hosts_path.write_bytes(before)
    sandbox.serve(LIST)
    sandbox.start_hostwick()
    expect_failure_report(sandbox, before, FAILURE["kBlockWithoutEnd"],
                          re.escape(OWN_SENTENCE[FAILURE["kBlockWithoutEnd"]]))
    check_list_requests(sandbox.requests(), 1)


# The report of a read-only hosts file: the file by its path, the remedy, the system's words,
# and the number last.
READ_ONLY_REPORT = (re.escape(TEXT["kFileRefusedBefore"]) + r"[A-Z]:\\[^\r\n]*\\hosts" +
                    re.escape(TEXT["kFileRefusedAfter"]) + r"\r\n" +
                    re.escape(TEXT["kFileRefusedNextStep"]) + r"\r\n\r\n\S[^\r\n]*\r\n\r\n" +
                    re.escape(NUMBER_LINE % ERROR_ACCESS_DENIED) + "$")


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


def case_planted_dll(sandbox):
    """A winhttp.dll beside a downloaded copy of the program, which is also its working
    folder, is not loaded, though Wine is told to prefer a native winhttp.dll, as Windows
    does; the update succeeds with the system's."""
    folder, exe = sandbox.downloads_folder()
    shutil.copyfile(sandbox.planted_dll, folder / "winhttp.dll")
    sandbox.override_dlls("winhttp=n,b")
    sandbox.serve(LIST)
    sandbox.start_hostwick(exe, cwd=folder)
    run_update(sandbox, appended(sandbox.read_hosts()), CLEANED)
    check(sandbox.loads() == [], "the planted winhttp.dll was loaded: %s" % sandbox.loads())
    close_and_expect_exit_zero(sandbox)


def case_planted_commands(sandbox):
    """An ipconfig.exe and an ipconfig.bat in the working folder do not run in place of
    system32's ipconfig.exe: the recording stand-in for system32's ipconfig.exe shows that the
    system's one ran, and only it."""
    folder, exe = sandbox.downloads_folder()
    shutil.copyfile(sandbox.recorder_exe, folder / "ipconfig.exe")
    planted_bat_marker = sandbox.work / "planted-bat-ran"
    (folder / "ipconfig.bat").write_bytes(
        b"@echo ran>" + windows_path(planted_bat_marker).encode() + b"\r\n")
    sandbox.serve(LIST)
    sandbox.start_hostwick(exe, cwd=folder)
    run_update(sandbox, appended(sandbox.read_hosts()), CLEANED)
    launches = sandbox.wait_for_launches(1)
    # Once everything but the program has ended, a second start of a planted copy has shown.
    sandbox.wait_until_settled(keep={"hostwick.exe"})
    launches = sandbox.launches()
    check(len(launches) == 1 and launches[0]["exe"].lower() == SYSTEM_FOLDER.lower() +
          "\\ipconfig.exe", "expected one start of system32's ipconfig.exe, saw %s" % launches)
    check(launches[0]["command_line"] == FLUSH_COMMAND,
          "ipconfig's command line: %r" % launches[0]["command_line"])
    check(not planted_bat_marker.exists(), "the planted ipconfig.bat ran")
    close_and_expect_exit_zero(sandbox)


def case_user_environment(sandbox):
    """PATH and PATHEXT that any program of the user can set in HKCU\\Environment do not choose
    the flush's program: an ipconfig.bat in the user's PATH never runs, and the flush still
    starts system32's ipconfig.exe, minimised, in the system folder, with an environment that
    holds nothing of the user's. Wine's own cmd.exe is in place, so a flush run through cmd
    would find that .bat as Windows' cmd does."""
    evil = sandbox.prefix / "drive_c" / "evil"
    evil.mkdir()
    bat_marker = sandbox.work / "user-path-bat-ran"
    (evil / "ipconfig.bat").write_bytes(
        b"@echo ran>" + windows_path(bat_marker).encode() + b"\r\n")
    for name, value in (("PATH", "C:\\evil"), ("PATHEXT", ".BAT")):
        subprocess.run(["wine", "reg", "add", "HKCU\\Environment", "/v", name, "/t", "REG_SZ",
                        "/d", value, "/f"], env=sandbox.env, check=True, timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # A program started now gets the user's variables, as Windows builds a new logon's
    # environment from HKCU\Environment: the stand-in, started as the program is, shows it.
    seen_log = sandbox.work / "environment-seen.log"
    subprocess.run(["wine", str(sandbox.recorder_exe)], check=True, timeout=60,
                   env={**sandbox.env, "HOSTWICK_RECORD_LAUNCH_LOG": windows_path(seen_log)},
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seen = environment_of(read_launch_log(seen_log)[0])
    check(seen.get("PATHEXT") == ".BAT" and seen.get("PATH", "").endswith(";C:\\evil"),
          "the user's variables did not reach a new process: PATH %r, PATHEXT %r"
          % (seen.get("PATH"), seen.get("PATHEXT")))
    sandbox.serve(LIST)
    sandbox.start_hostwick()
    run_update(sandbox, appended(sandbox.read_hosts()), CLEANED)
    sandbox.wait_for_launches(1)
    sandbox.wait_until_settled(keep={"hostwick.exe"})
    check(not bat_marker.exists(), "the ipconfig.bat in the user's PATH ran")
    launches = sandbox.launches()
    check_flush_launched(launches)
    check(len(launches) == 1, "more than the flush was started: %s" % launches)
    check("evil" not in launches[0].get("environment", "").lower(),
          "the flush's environment holds the user's PATH: %r" % launches[0]["environment"])
    close_and_expect_exit_zero(sandbox)


def case_lock_squatter(sandbox):
    """A program of the user that holds the lock's former name, Local\\Hostwick.Form1, and the
    like wherever a standard user can make them, stops neither /update nor the window's update.
    (Under Wine such a program could also make the real lock file, as every program there has
    an administrator's rights to files; on Windows that folder is closed to it.)"""
    before = sandbox.read_hosts()
    output = sandbox.work / "squatter.out"
    with open(output, "wb") as out:
        squatter = subprocess.Popen(["wine", str(sandbox.driver_exe), "squat", "hold:90000"],
                                    env=sandbox.env, cwd=sandbox.work, stdout=out,
                                    stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 30
        while b'"step":"squat"' not in output.read_bytes():
            check(squatter.poll() is None, "the squatter ended: %r" % output.read_bytes())
            check(time.monotonic() < deadline, "the squatter took nothing within 30 s")
            time.sleep(0.05)
        log("  squatter: " + output.read_text("utf-8", "replace").strip())
        check(b'"ok":true' in output.read_bytes(), "the squatter failed: %r" % output.read_bytes())
        sandbox.serve(LIST)
        run_command(sandbox, "/update", 0, SUCCESS_LINE)
        check_hosts(sandbox, appended(before), "after /update beside the squatter")
        sandbox.hosts_path.write_bytes(before)
        sandbox.start_hostwick()
        run_update(sandbox, appended(before), CLEANED, requests=2)
        close_and_expect_exit_zero(sandbox)
        check(squatter.poll() is None, "the squatter did not hold on to the end")
    finally:
        squatter.kill()
        squatter.wait()


def case_second_start(sandbox):
    """A second start while the window is open brings that window forward, restored, and
    ends at once; the first keeps running."""
    sandbox.start_hostwick()
    sandbox.drive("find", "minimize")
    second = subprocess.Popen(["wine", str(sandbox.hostwick_exe)], env=sandbox.env,
                              cwd=sandbox.work, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    try:
        code = second.wait(timeout=30)
    except subprocess.TimeoutExpired:
        second.kill()
        second.wait()
        raise CaseFailed("the second Hostwick.exe did not end within 30 s")
    check(code == 0, "the second Hostwick.exe exited with %d" % code)
    steps = sandbox.drive("find", "front", "alive:500")
    check(not steps["front"]["iconic"], "the running window stayed minimised: %s" % steps)
    check(steps["front"]["foreground"], "the running window is not in front: %s" % steps)
    check(steps["alive"]["process"], "the first Hostwick.exe ended")
    close_and_expect_exit_zero(sandbox)


# A system32 whose DLL of the download is broken: the DLL, what stands in its place (None:
# nothing), the failure's number and a pattern its description must match. Wine is told to
# load only a native DLL of that name, so it has no builtin to fall back on. winhttp.dll is the
# first a request calls (the proxy settings), secur32.dll the secure channel after the connect.
BROKEN_DLLS = {
    "winhttp-missing": ("winhttp", None, ERROR_MOD_NOT_FOUND, r"winhttp\.dll"),
    "winhttp-without-functions": ("winhttp", "planted", ERROR_PROC_NOT_FOUND,
                                  r"winhttp\.dll.*WinHttp"),
    "secur32-missing": ("secur32", None, ERROR_MOD_NOT_FOUND, r"secur32\.dll"),
}


def case_broken_dll(sandbox, name):
    """A delay-loaded DLL or function that cannot be found ends the update in the failure
    report, which names the DLL, not in silence."""
    dll, stand_in, number, description = BROKEN_DLLS[name]
    sandbox.put_in_system32(dll + ".dll", sandbox.planted_dll if stand_in else None)
    sandbox.override_dlls(dll + "=n")
    before = sandbox.read_hosts()
    sandbox.serve(LIST)
    sandbox.start_hostwick()
    expect_failure_report(sandbox, before, number, description)
    check_list_requests(sandbox.requests(), 0)
def case_daily_menu(sandbox):
    """Through the window menu: turning on makes the copy and the task, turning off removes both.

    Wine's Task Scheduler keeps only that the task exists, not its action or triggers, so that
    is what is checked here; the definition is checked natively and at the COM boundary. Wine
    keeps a window's menus in its own process, so the item's check mark and text are checked by
    the window's own tests; here the command is chosen as a click on the item chooses it."""
    check_daily_off(sandbox)
    sandbox.trust_wine_user()
    sandbox.start_hostwick()
    for expected, check_state in ((DAILY_ON, check_daily_on), (DAILY_OFF, check_daily_off)):
        steps = sandbox.drive("find", "syscommand:%d" % DAILY_COMMAND, "read")
        check(steps["syscommand"]["report"] is None,
              "a failure report came up: %s" % steps["syscommand"])
        check(steps["read"]["tip"] == expected, "tip: %r" % steps["read"]["tip"])
        check_state(sandbox)
    check(sandbox.launches() == [], "something was started: %s" % sandbox.launches())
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
        check(sandbox.drive("find", "read")["read"]["tip"] == DAILY_ON, "not turned on")
        check_daily_on(sandbox)
        check((sandbox.install_folder / "Hostwick.exe").read_bytes() == real,
              "the copy in Program Files is not the running program")
        close_and_expect_exit_zero(sandbox)
    else:
        check(re.search(r"(?<![0-9])[0-9]+(?![0-9])", report["text"]) and
              PROGRAM_FILE_SWAPPED in report["text"], "the report does not say why: %r" %
              report["text"])
        sandbox.drive("find", "dismiss")
        check(sandbox.wait_hostwick() != 0, "Hostwick.exe exited with 0 after a failure")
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
    steps = sandbox.drive("find", "syscommand:%d" % DAILY_COMMAND, "dismiss")
    report = steps["syscommand"]["report"]
    check(report is not None, "no failure report came up")
    check(report["owned_by_main"], "the report is not owned by the window: %s" % report)
    check(re.search(r"(?<![0-9])%d(?![0-9])" % ERROR_CANT_ACCESS_FILE, report["text"]),
          "the report does not give the number %d: %r" % (ERROR_CANT_ACCESS_FILE, report["text"]))
    check(re.search(r"(?m)^C:\\Program Files\\Hostwick(\\Hostwick\.exe)?" +
                    re.escape(TEXT["kLineSeparator"]), report["text"]),
          "the report does not name the link: %r" % report["text"])
    check(sandbox.wait_hostwick() != 0, "Hostwick.exe exited with 0 after a failure")
    check(sandbox.install_folder.is_symlink(), "the link was replaced")
    check([p.name for p in elsewhere.iterdir()] == ["Hostwick.exe"] and
          (elsewhere / "Hostwick.exe").read_bytes() == b"not to be replaced",
          "something was written through the link: %s" % list(elsewhere.iterdir()))
    if sandbox.task_folder.exists():
        raise CaseFailed("a task was registered: %s" % list(sandbox.task_folder.iterdir()))


def case_daily_command_line(sandbox):
    """/daily on and /daily off do without a window what the menu item does, and say so in one
    line; /daily with anything else is the usage."""
    check_daily_off(sandbox)
    sandbox.trust_wine_user()
    run_command(sandbox, "/daily on", 0, re.escape(DAILY_ON))
    check_daily_on(sandbox)
    run_command(sandbox, "-DAILY ON", 0, re.escape(DAILY_ON))
    check_daily_on(sandbox)
    run_command(sandbox, "/daily off", 0, re.escape(DAILY_OFF))
    check_daily_off(sandbox)
    run_command(sandbox, "/daily off", 0, re.escape(DAILY_OFF))
    check_daily_off(sandbox)
    run_command(sandbox, "/daily sometimes", 2,
                re.escape(TEXT["kUsageText"][:3]) + r".*/daily on .* /daily off.*")
    check_daily_off(sandbox)
    check(sandbox.launches() == [], "something was started: %s" % sandbox.launches())


def case_daily_no_scheduler(sandbox):
    """Without a Task Scheduler to reach the daily update reports why, and makes nothing."""
    # Wine then cannot load the scheduler's COM server into the program.
    sandbox.override_dlls("taskschd=")
    sandbox.start_hostwick()
    steps = sandbox.drive("find", "syscommand:%d" % DAILY_COMMAND, "dismiss")
    report = steps["syscommand"]["report"]
    check(report is not None, "no failure report came up")
    check(re.search(r"(?m)^\\Hostwick\\Daily update" + re.escape(TEXT["kLineSeparator"]),
                    report["text"]), "report: %r" % report["text"])
    check(re.search(re.escape(TEXT["kErrorPrefix"]) + r"-?[0-9]+", report["text"]),
          "no number in %r" % report["text"])
    check(sandbox.wait_hostwick() != 0, "Hostwick.exe exited with 0 after a failure")
    check_daily_off(sandbox)

# How the CDN fails: (its answer, its server's mode, the requests it sees, within how many ms
# the next address's list must have been taken).
MIRROR_AFTER = {
    # It takes the connection and never answers.
    "mirror-after-stall": (None, "stall", 0, 10000),
    # It answers 404: the next address is asked at once.
    "mirror-after-404": ({"status": 404, "body": "Not Found"}, "serve", 1, 2000),
    # Its connection attempts vanish (a listener whose queue is full).
    "mirror-after-dropped-connections": (None, "full-backlog", 0, 10000),
}


def case_mirror_after(sandbox, name):
    """The CDN fails as MIRROR_AFTER[name] says: a mirror's list arrives in time, asked for
    with a query of its own, and the window answers throughout."""
    answer, mode, cdn_requests, within_ms = MIRROR_AFTER[name]
    before = sandbox.read_hosts()
    sandbox.serve(answer, host=CDN, mode=mode)
    sandbox.serve(LIST, host=SECOND_MIRROR)
    sandbox.start_hostwick()
    steps = run_update(sandbox, appended(before), CLEANED, requests=cdn_requests)
    check(steps["wait"]["ms"] < within_ms, "the mirror's list took %d ms" % steps["wait"]["ms"])
    check_list_requests(sandbox.requests(SECOND_MIRROR), 1, SECOND_MIRROR)
    check_flush_launched(sandbox.wait_for_launches(1))
    close_and_expect_exit_zero(sandbox)


def case_every_address_stalled(sandbox):
    """Every address takes the connection and never answers: the report comes within 30 s and
    names each address; the window answers throughout."""
    before = sandbox.read_hosts()
    for host in MIRRORS:
        sandbox.serve(None, host=host, mode="stall")
    sandbox.start_hostwick()
    steps = expect_failure_report(sandbox, before, FAILURE["kNoAnswerInTime"],
                                  re.escape(TEXT["kDownloadFailedSentence"]), timeout_ms=40000)
    check(steps["wait"]["ms"] < 30000, "the report took %d ms" % steps["wait"]["ms"])
    text = steps["wait"]["report"]["text"]
    # Every address failed alike: one line that counts them, and what to do.
    check(re.search(counted_line(len(MIRRORS),
                                 re.escape(ADDRESS_REASON[FAILURE["kNoAnswerInTime"]])), text),
          "the report has no line for the %d addresses: %r" % (len(MIRRORS), text))
    check(TEXT["kNetworkNextStep"] in text, "the report does not say what to do: %r" % text)
    check_no_host_twice(text)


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
    check(sandbox.launches() == [], "something was started: %s" % sandbox.launches())


def case_endless_body(sandbox):
    """An answer without end is refused at 2 MiB: the report within 30 s, memory bounded."""
    before = sandbox.read_hosts()
    sandbox.serve({"status": 200, "endless": True}, host=CDN)
    sandbox.start_hostwick()
    steps = expect_failure_report(sandbox, before, FAILURE["kAnswerTooLarge"],
                                  address_line(CDN, re.escape(
                                      ADDRESS_REASON[FAILURE["kAnswerTooLarge"]])))
    check(steps["wait"]["ms"] < 30000, "the report took %d ms" % steps["wait"]["ms"])
    peak = steps["wait"]["peak_working_set"]
    log("  peak working set %.1f MB" % (peak / 2**20))
    check(0 < peak < 64 * 2**20, "peak working set %d bytes" % peak)


# Header lines without end, as a hostile or broken server may send them.
ENDLESS_HEADERS = {"status": 200, "endless_headers": True}
# The most the program may hold at any moment of a run against such servers.
MEMORY_BOUND = 200 * 2**20


def check_memory(steps):
    """The peak working set over the whole run, up to 15 s after its outcome, within bounds."""
    check(steps["alive"]["process"], "the program ended before its memory could be read")
    peak = steps["alive"]["peak_working_set"]
    log("  peak working set %.1f MB" % (peak / 2**20))
    check(0 < peak < MEMORY_BOUND, "peak working set %d bytes" % peak)


def case_endless_headers_everywhere(sandbox):
    """Every address answers with headers that never end: each is refused past 64 KB, the
    report comes within 30 s and memory stays bounded, also 15 s later."""
    before = sandbox.read_hosts()
    for host in MIRRORS:
        sandbox.serve(ENDLESS_HEADERS, host=host)
    sandbox.start_hostwick()
    steps = sandbox.drive("find", "click:Command1", "wait", "alive:15000", "read", "dismiss",
                          timeout_ms=40000)
    report = steps["wait"]["report"]
    check(report is not None, "no failure report came up: %s" % steps["wait"])
    check(steps["wait"]["ms"] < 30000, "the report took %d ms" % steps["wait"]["ms"])
    check(re.search(counted_line(len(MIRRORS),
                                 re.escape(ADDRESS_REASON[FAILURE["kAnswerTooLarge"]])),
                    report["text"]),
          "the report has no line for the %d addresses: %r" % (len(MIRRORS), report["text"]))
    check_no_host_twice(report["text"])
    check_memory(steps)
    check(sandbox.wait_hostwick() != 0, "Hostwick.exe exited with 0 after a failure")
    check_hosts(sandbox, before, "after the failure")


def case_endless_headers_then_mirror(sandbox):
    """The CDN sends headers without end while a mirror answers: the update succeeds with the
    mirror's list, and memory stays bounded over the run and 15 s after it."""
    before = sandbox.read_hosts()
    sandbox.serve(ENDLESS_HEADERS, host="cdn.jsdelivr.net")
    sandbox.serve(LIST, host="fastly.jsdelivr.net")
    sandbox.start_hostwick()
    steps = sandbox.drive("find", "click:Command1", "wait", "read", "alive:15000")
    check(steps["wait"]["outcome"] == "success", "the update did not succeed: %s" % steps["wait"])
    check(re.fullmatch(SUCCESS_TIP, steps["read"]["tip"]), "tip: %r" % steps["read"]["tip"])
    check_hosts(sandbox, appended(before), "after the update")
    check_list_requests(sandbox.requests("fastly.jsdelivr.net"), 1, "fastly.jsdelivr.net")
    check_memory(steps)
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


def case_system_proxy(sandbox, name):
    """With a proxy in the user's Internet settings (SYSTEM_PROXY[name]) the list is fetched
    through it: one CONNECT to the CDN's name and port, TLS checked end to end, and the update
    succeeds."""
    proxy_log = sandbox.work / "proxy.jsonl"
    ready = sandbox.work / "proxy.ready"
    sandbox.servers.append(subprocess.Popen(
        [sys.executable, str(TOOLKIT / "connect_proxy.py"), "--bind", "127.0.0.9", "--port",
         "3128", "--log", str(proxy_log), "--ready-file", str(ready), "--lifetime", "300"],
        stdout=subprocess.DEVNULL))
    pac_routes = sandbox.work / "pac-routes.json"
    pac_routes.write_text(json.dumps({"/proxy.pac": {
        "status": 200, "headers": {"Content-Type": "application/x-ns-proxy-autoconfig"},
        "body": "function FindProxyForURL(url, host) { return \"PROXY %s\"; }" % PROXY}}))
    pac_ready = sandbox.work / "pac.ready"
    sandbox.servers.append(subprocess.Popen(
        [sys.executable, str(TOOLKIT / "https_server.py"), "--routes", str(pac_routes),
         "--log", str(sandbox.work / "pac.jsonl"), "--port", "8080", "--bind", "127.0.0.9",
         "--ready-file", str(pac_ready), "--lifetime", "300"], stdout=subprocess.DEVNULL))
    deadline = time.monotonic() + 15
    while not (ready.exists() and pac_ready.exists()):
        check(time.monotonic() < deadline, "the proxy or the PAC server did not get ready")
        time.sleep(0.05)
    subprocess.run(["wine", "reg", "add",
                    r"HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings"
                    r"\Connections", "/v", "DefaultConnectionSettings", "/t", "REG_BINARY",
                    "/d", SYSTEM_PROXY[name].hex(), "/f"],
                   env=sandbox.env, check=True, timeout=60, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    before = sandbox.read_hosts()
    sandbox.serve(LIST)
    sandbox.start_hostwick()
    run_update(sandbox, appended(before), CLEANED)
    tunnels = [json.loads(line) for line in proxy_log.read_text().splitlines()]
    check(tunnels == [{"method": "CONNECT", "target": "cdn.jsdelivr.net:443"}],
          "the proxy saw %s" % tunnels)
    check_flush_launched(sandbox.wait_for_launches(1))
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


# ----------------------------------------------------------------------------------------
# Taking changes back, and the command line

OTHER_LIST = ("# GitHub Host Start\n140.82.112.4                  github.com\n"
              "# GitHub Host End\n")


def check_backup(sandbox, expected, when):
    actual = sandbox.read_backup()
    check(actual == expected, "the backup %s is %r, not %r" % (when, actual, expected))
    left = [p.name for p in sandbox.hosts_path.parent.iterdir() if p.name.endswith(".tmp")]
    check(not left, "temporary files were left beside the hosts file %s: %s" % (when, left))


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
    run_command(sandbox, "-remove", 1,
                failure_line(FAILURE["kNoBlock"], re.escape(OWN_SENTENCE[FAILURE["kNoBlock"]])))
    check_hosts(sandbox, before, "after a /remove without a block")
    check_backup(sandbox, updated, "after a /remove without a block")


HOSTILE_LIST = {"status": 200, "body_file": str(FIXTURES / "list.hostile.txt")}
# What the update says after the hostile list: the success message, then that five lines of the
# list were left out (one before its start marker, three between, one after its end marker).
LEFT_OUT_FIVE = "\u5df2\u7565\u53bb\u5217\u8868\u4e2d\u7684 5 \u884c"


PREAMBLE_LIST = {"status": 200, "body_file": str(FIXTURES / "list.preamble.txt")}


def case_preamble_list(sandbox):
    """A list as a publisher serves it, two comment lines before its start marker and an
    address line that ends in a comment: the update writes its block with the comment kept and
    says nothing was left out."""
    before = sandbox.read_hosts()
    sandbox.serve(PREAMBLE_LIST)
    sandbox.start_hostwick()
    cleaned = fixture("list.preamble.cleaned.txt")
    steps = sandbox.drive("find", "click:Command1", "wait", "read")
    check(steps["wait"]["outcome"] == "success", "the update did not succeed: %s" % steps["wait"])
    check(TEXT["kLeftOutBefore"] not in steps["read"]["tip"], "tip: %r" % steps["read"]["tip"])
    check(steps["read"]["tip"].startswith(SUCCESS_MESSAGE), "tip: %r" % steps["read"]["tip"])
    check_hosts(sandbox, before + b"\r\n" + cleaned + b"\r\n", "after the update")
    close_and_expect_exit_zero(sandbox)


def case_hostile_list(sandbox):
    """A list with lines outside its markers, a foreign name, a private address and a folded
    end marker: only its sound lines land in the block, the window and the console say how many
    were left out, and /remove gives back the hosts file's bytes, after the window's update and
    after the command line's."""
    before = sandbox.read_hosts()
    sandbox.serve(HOSTILE_LIST)
    sandbox.start_hostwick()
    steps = sandbox.drive("find", "click:Command1", "wait", "read")
    check(steps["wait"]["outcome"] == "success", "the update did not succeed: %s" % steps["wait"])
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
    run_command(sandbox, "/restore", 0, re.escape(RESTORED_MESSAGE))
    check_hosts(sandbox, first, "after /restore")
    check_backup(sandbox, second, "after /restore")
    run_command(sandbox, "-Restore", 0, re.escape(RESTORED_MESSAGE))
    check_hosts(sandbox, second, "after the second /restore")
    check_backup(sandbox, first, "after the second /restore")
    expect_flushes(sandbox, 4)


def case_restore_without_backup(sandbox):
    before = sandbox.read_hosts()
    run_command(sandbox, "/restore", 1,
                failure_line(NO_BACKUP, re.escape(OWN_SENTENCE[NO_BACKUP])))
    check_hosts(sandbox, before, "after /restore without a backup")
    check(sandbox.read_backup() is None, "a backup appeared")
    expect_flushes(sandbox, 0)


def case_command_line_404(sandbox):
    """/update against a 404 shows nothing, with or without a console, and changes nothing."""
    before = sandbox.read_hosts()
    sandbox.serve({"status": 404, "body": "Not Found"})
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
    usage = re.escape(TEXT["kUsageText"].split("\r\n")[0]) + ".*"
    step = run_command(sandbox, "/bogus", 2, usage)
    step = sandbox.drive("run-detached:/update extra")["run"]
    check(step["exit_code"] == 2, "exit code %d for two arguments" % step["exit_code"])
    boxes = step["windows"]
    check(len(boxes) == 1 and boxes[0]["class"] == "#32770" and
          re.match(usage, boxes[0]["text"], re.DOTALL) and "Hostwick" in boxes[0]["title"],
          "no usage message box: %s" % boxes)
    check_hosts(sandbox, before, "after a wrong command line")
    check(sandbox.launches() == [], "something was started: %s" % sandbox.launches())


def case_command_line_encoding(sandbox):
    """A redirected output gets the line in the console's code page: GBK in a Chinese locale."""
    sandbox.hosts_path.write_bytes(fixture("hosts.with-block.txt"))
    step = sandbox.drive("run-piped:/remove", env={"LC_ALL": "zh_CN.UTF-8"})["run"]
    check(step["exit_code"] == 0, "/remove exited with %d" % step["exit_code"])
    check(step["windows"] == [], "/remove showed %s" % step["windows"])
    check(step["code_page"] == 936, "the console's code page is %d, not 936" % step["code_page"])
    output = bytes.fromhex(step["output_hex"])
    check(output == REMOVED_MESSAGE.encode("gbk") + b"\r\n", "the output was %r" % output)
    step = sandbox.drive("run-piped:/remove", env={"LC_ALL": "zh_CN.UTF-8"})["run"]
    output = bytes.fromhex(step["output_hex"])
    check(step["exit_code"] == 1 and
          re.fullmatch(re.escape(OWN_SENTENCE[FAILURE["kNoBlock"]].encode("gbk")) + rb"[^\r\n]+" +
                       re.escape((NUMBER_LINE % FAILURE["kNoBlock"]).encode("gbk")) + rb"\r\n",
                       output),
          "a failed /remove wrote %r and exited with %d" % (output, step["exit_code"]))


def case_command_line_beside_window(sandbox):
    """A switch while the window is open does not run, and says why; the window stays."""
    before = sandbox.read_hosts()
    sandbox.serve(LIST)
    sandbox.start_hostwick()
    sandbox.drive("find")
    run_command(sandbox, "/update", 1, failure_line(
        FAILURE["kAnotherHostwickRuns"], re.escape(OWN_SENTENCE[FAILURE["kAnotherHostwickRuns"]])))
    check_hosts(sandbox, before, "after /update beside the window")
    check_list_requests(sandbox.requests(), 0)
    steps = sandbox.drive("find", "alive:500")
    check(steps["alive"]["window"] and steps["alive"]["process"], "the window did not stay")
    close_and_expect_exit_zero(sandbox)


def menu(sandbox, keys):
    """Opens the system menu, presses `keys` and returns the driver's report of it."""
    steps = sandbox.drive("find", "menu:" + keys, "read")
    check(steps["menu"]["report"] is None, "a failure report came up: %s" % steps["menu"])
    return steps["read"]["tip"]


def case_system_menu(sandbox):
    """The two items are greyed until there is a backup and a block; each restores or removes,
    from the keyboard and through WM_SYSCOMMAND, with its text in tip."""
    original = sandbox.read_hosts()
    sandbox.serve(LIST)
    sandbox.start_hostwick()
    # No backup and no block: Return on either item does nothing at all.
    check(menu(sandbox, RESTORE_KEYS) == "", "the greyed restore item ran")
    check(menu(sandbox, REMOVE_KEYS) == "", "the greyed remove item ran")
    check_hosts(sandbox, original, "after the greyed items")
    check(sandbox.read_backup() is None, "a backup appeared")

    run_update(sandbox, appended(original), CLEANED)
    updated = appended(original)
    check_backup(sandbox, original, "after the button's update")

    steps = sandbox.drive("find", "syscommand:%d" % REMOVE_MENU_ID, "read")
    check(steps["syscommand"]["report"] is None, "a failure report came up: %s" % steps)
    check(steps["read"]["tip"] == REMOVED_MESSAGE, "tip after remove: %r" % steps["read"]["tip"])
    check_hosts(sandbox, original, "after the remove item")
    check_backup(sandbox, updated, "after the remove item")

    steps = sandbox.drive("find", "syscommand:%d" % RESTORE_MENU_ID, "read")
    check(steps["syscommand"]["report"] is None, "a failure report came up: %s" % steps)
    check(steps["read"]["tip"] == RESTORED_MESSAGE, "tip after restore: %r" % steps["read"]["tip"])
    check_hosts(sandbox, updated, "after the restore item")
    check_backup(sandbox, original, "after the restore item")

    # From the keyboard: the block goes, then comes back.
    check(menu(sandbox, REMOVE_KEYS) == REMOVED_MESSAGE, "the remove item did not run")
    check_hosts(sandbox, original, "after the remove item from the keyboard")
    check(menu(sandbox, RESTORE_KEYS) == RESTORED_MESSAGE, "the restore item did not run")
    check_hosts(sandbox, updated, "after the restore item from the keyboard")
    expect_flushes(sandbox, 5)
    close_and_expect_exit_zero(sandbox)


def case_system_menu_failure(sandbox):
    """Restore through WM_SYSCOMMAND without a backup: the failure report, then the end."""
    before = sandbox.read_hosts()
    sandbox.start_hostwick()
    steps = sandbox.drive("find", "syscommand:%d" % RESTORE_MENU_ID, "read", "dismiss")
    report = steps["syscommand"]["report"]
    check(report is not None and report["owned_by_main"], "no owned failure report: %s" % steps)
    check(re.search(r"(?<![0-9])%d(?![0-9])" % NO_BACKUP, report["text"]) and
          OWN_SENTENCE[NO_BACKUP] in report["text"], "the report: %r" % report["text"])
    check(sandbox.wait_hostwick() != 0, "Hostwick.exe exited with 0 after a failure")
    check_hosts(sandbox, before, "after the failed restore")


# ----------------------------------------------------------------------------------------
# Proven addresses: the update pins each name to its fastest verified address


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


def update_in_window(sandbox, outcome):
    sandbox.start_hostwick()
    steps = sandbox.drive("find", "click:Command1", "wait", "read")
    check(steps["wait"]["outcome"] == outcome, "the update ended in %s" % steps["wait"])
    close_and_expect_exit_zero(sandbox)
    return steps


def case_proof_dns_address(sandbox):
    """The list's address for github.com is dead and DNS offers one that verifies: that one is
    written, only its text changing in the line, and the success message shows."""
    before = sandbox.read_hosts()
    sandbox.serve(LIST)
    proven = proof_world(sandbox, "closed", {"20.205.243.166": "serve"},
                         {"github.com": ["20.205.243.166"]})
    steps = update_in_window(sandbox, "success")
    check(re.fullmatch(SUCCESS_TIP, steps["read"]["tip"]), "tip: %r" % steps["read"]["tip"])
    check_hosts(sandbox, before + b"\r\n" + listed_with({"140.82.112.3": "20.205.243.166"}) +
                b"\r\n", "after the update")
    check([c["sni"] for c in proven.connections("20.205.243.166")][:1] == ["github.com"],
          "DNS's address was not probed for github.com: %s" % proven.connections())


def case_proof_faster_address(sandbox):
    """The list's address answers 400 ms late; DNS's answers at once: DNS's is written."""
    before = sandbox.read_hosts()
    sandbox.serve(LIST)
    proof_world(sandbox, {"delay_ms": 400}, {"20.205.243.166": "serve"},
                {"github.com": ["20.205.243.166"]})
    steps = update_in_window(sandbox, "success")
    check(re.fullmatch(SUCCESS_TIP, steps["read"]["tip"]), "tip: %r" % steps["read"]["tip"])
    check_hosts(sandbox, before + b"\r\n" + listed_with({"140.82.112.3": "20.205.243.166"}) +
                b"\r\n", "after the update")


def case_proof_wrong_certificate(sandbox):
    """DNS's address answers fastest, but with another name's certificate: it is never
    written; the list's slower sound address stays."""
    before = sandbox.read_hosts()
    sandbox.serve(LIST)
    proven = proof_world(sandbox, {"delay_ms": 300},
                         {"20.205.243.166": {"certificate": "wrongname"}},
                         {"github.com": ["20.205.243.166"]})
    steps = update_in_window(sandbox, "success")
    check(re.fullmatch(SUCCESS_TIP, steps["read"]["tip"]), "tip: %r" % steps["read"]["tip"])
    check_hosts(sandbox, appended(before), "after the update")
    check(proven.connections("20.205.243.166"), "the wrong certificate's address was not probed")


def case_proof_page_names_dead(sandbox):
    """Every address of github.com and raw.githubusercontent.com is dead (refused, silent,
    reset; DNS's too): the list is written as it is, and the tip names both, in a sentence of
    its own. The fastly name still verifies, so this is no proxy-only network."""
    before = sandbox.read_hosts()
    sandbox.serve(LIST)
    proof_world(sandbox, "silent", {LIST_ADDRESSES["raw.githubusercontent.com"]: "reset",
                                    "20.205.243.166": "closed"},
                {"github.com": ["20.205.243.166"]})
    steps = update_in_window(sandbox, "updated")
    expected = UPDATED_BUT + " github.com" + NAME_SEPARATOR + "raw.githubusercontent.com" + \
        CANNOT_CONNECT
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
                             [*LIST_ADDRESSES.values(), "20.205.243.166"]},
                  names={"github.com": ["20.205.243.166"]})
    steps = update_in_window(sandbox, "updated")
    check(steps["read"]["tip"] == NO_DIRECT_CONNECTION, "tip: %r" % steps["read"]["tip"])
    check_hosts(sandbox, appended(before), "after the update")
    sandbox.hosts_path.write_bytes(before)
    run_command(sandbox, "/update", 0, re.escape(NO_DIRECT_CONNECTION) + r"\r?.*3 .*" +
                re.escape("github.com") + ".*")
    check_hosts(sandbox, appended(before), "after /update")


def case_check_command_line(sandbox):
    """/check prints one line per name of the block, with the file's address and why it failed
    or its time, and a faster verified address; it exits 1 while github.com's address fails,
    writes nothing, and exits 0 after an update has pinned the faster one."""
    hosts = fixture("hosts.with-block.txt")  # github.com at 140.82.113.4
    sandbox.hosts_path.write_bytes(hosts)
    sandbox.serve(LIST)
    proof_world(sandbox, "serve", {"140.82.113.4": "reset", "20.205.243.166": "serve"},
                {"github.com": ["20.205.243.166"]})
    step = run_command(sandbox, "/check", 1, console=False)
    printed = sandbox.drive("run:/check")["run"]
    check(printed["exit_code"] == 1, "/check exited with %d" % printed["exit_code"])
    table = printed["console"]
    log("  /check printed: %r" % table)
    check(re.search(r"github\.com\s+140\.82\.113\.4\s+" + RESET + r"\s+" +
                    r"(140\.82\.112\.3|20\.205\.243\.166)", table),
          "the table does not say github.com's address was reset, nor offer a faster: %r" % table)
    check(re.match(CHECK_FAILING + r"\r?\n\r?\n" + CHECK_HEADERS + r"\r?\n", table),
          "the table has no summary and headers: %r" % table)
    check_hosts(sandbox, hosts, "after /check")
    check(step["windows"] == [], "/check showed a window")
    run_command(sandbox, "/update", 0, SUCCESS_LINE)
    printed = sandbox.drive("run:/check")["run"]
    check(printed["exit_code"] == 0, "/check after the update exited with %d: %r" % (
        printed["exit_code"], printed["console"]))
    check(re.search(r"github\.com\s+(140\.82\.112\.3|20\.205\.243\.166)\s+\d+ ms",
                    printed["console"]), "after the update: %r" % printed["console"])


def case_check_menu(sandbox):
    """检查 GitHub 连接 in the window's menu shows the check's table in a window of its own: the
    same row for github.com as /check prints, in a read-only text that can be selected and
    copied whole; nothing is written."""
    hosts = fixture("hosts.with-block.txt")  # github.com at 140.82.113.4
    sandbox.hosts_path.write_bytes(hosts)
    sandbox.serve(LIST)
    proof_world(sandbox, "serve", {"140.82.113.4": "reset", "20.205.243.166": "serve"},
                {"github.com": ["20.205.243.166"]})
    sandbox.start_hostwick()
    shown = sandbox.drive("find", "checktable:%d" % CHECK_MENU_ID)["checktable"]
    check(shown["window"], "no check window came up: %s" % shown)
    log("  the check window showed: %r" % shown["table"])
    check(shown["title"] == TEXT["kCheckWindowTitle"], "title: %r" % shown["title"])
    check(re.search(r"github\.com\s+140\.82\.113\.4\s+" + RESET + r"\s+" +
                    r"(140\.82\.112\.3|20\.205\.243\.166)", shown["table"]),
          "the table does not say github.com's address was reset, nor offer a faster: %r" %
          shown["table"])
    check(re.match(CHECK_FAILING + r"\r\n\r\n" + CHECK_HEADERS + r"\r\n", shown["table"]),
          "the table has no summary and headers: %r" % shown["table"])
    check(shown["read_only"] and shown["multi_line"],
          "the table is not a read-only multi-line text: %s" % shown)
    check(shown["copied"] == shown["table"],
          "selecting all and copying put %r on the clipboard" % shown["copied"])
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
    before = sandbox.read_hosts()
    sandbox.serve({"status": 200, "body": padded_list(250)})
    proof_world(sandbox, "closed", {"20.205.243.166": "serve", PADDING_ADDRESS: "silent"},
                {"github.com": ["20.205.243.166"]})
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
    which is refused, and one of a list of 256 full address lines and comments to 1.9 MiB,
    which is written and shown in Text1."""
    # 256 such lines: a list may have no more.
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
    sandbox.wait_hostwick()

    sandbox.stop_server()
    # With list.txt's three, as many address lines as a list may have.
    full = padded_list(253 * 14, names_per_line=14)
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
    check(sandbox.read_hosts().count(b"p03541.github.io") == 1, "the list was not written")
    shown = sandbox.drive("find", "read")["read"]["text1"]
    check(shown.startswith("# GitHub Host Start") and "p03541.github.io" in shown,
          "Text1 does not show the block: %r" % shown[:200])
    close_and_expect_exit_zero(sandbox)


CASES = {
    "proof-dns-address": case_proof_dns_address,
    "proof-faster-address": case_proof_faster_address,
    "proof-wrong-certificate": case_proof_wrong_certificate,
    "proof-page-names-dead": case_proof_page_names_dead,
    "proof-no-direct-connection": case_proof_no_direct_connection,
    "check-command-line": case_check_command_line,
    "check-menu": case_check_menu,
    "proof-every-pair": case_proof_every_pair,
    "proof-padded-list": case_proof_padded_list,
    "proof-huge-list": case_proof_huge_list,
    "window-answers-big-list": case_window_answers_big_list,
    "first-update": case_first_update,
    "every-address-stalled": case_every_address_stalled,
    "close-during-stall": case_close_during_stall,
    "endless-body": case_endless_body,
    "two-quick-clicks": case_two_quick_clicks,
    "second-update": case_second_update,
    "encodings": case_encodings,
    "missing-file": case_missing_file,
    "launches": case_launches,
    "no-end-marker": case_no_end_marker,
    "read-only": case_read_only,
    "read-only-retry": case_read_only_retry,
    "planted-dll": case_planted_dll,
    "endless-headers-everywhere": case_endless_headers_everywhere,
    "endless-headers-then-mirror": case_endless_headers_then_mirror,
    "planted-commands": case_planted_commands,
    "user-environment": case_user_environment,
    "second-start": case_second_start,
    "lock-squatter": case_lock_squatter,
    "command-line-remove": case_command_line_remove,
    "command-line-restore": case_command_line_restore,
    "hostile-list": case_hostile_list,
    "preamble-list": case_preamble_list,
    "restore-without-backup": case_restore_without_backup,
    "command-line-404": case_command_line_404,
    "command-line-usage": case_command_line_usage,
    "command-line-encoding": case_command_line_encoding,
    "command-line-beside-window": case_command_line_beside_window,
    "system-menu": case_system_menu,
    "system-menu-failure": case_system_menu_failure,
    "daily-menu": case_daily_menu,
    "daily-swapped-image": case_daily_swapped_image,
    "daily-reparse-point": case_daily_reparse_point,
    "daily-no-scheduler": case_daily_no_scheduler,
    "daily-command-line": case_daily_command_line,
}
CASES.update({name: (lambda sandbox, n=name: case_mirror_after(sandbox, n))
              for name in MIRROR_AFTER})
CASES.update({name: (lambda sandbox, n=name: case_bad_download(sandbox, n))
              for name in BAD_DOWNLOADS})
CASES.update({name: (lambda sandbox, n=name: case_broken_dll(sandbox, n))
              for name in BROKEN_DLLS})
CASES.update({name: (lambda sandbox, n=name: case_system_proxy(sandbox, n))
              for name in SYSTEM_PROXY})


# ----------------------------------------------------------------------------------------
# The demo


def demo(sandbox, screenshot):
    before = sandbox.read_hosts()
    sandbox.serve(LIST)
    # The list's address for github.com answers 400 ms late; DNS knows one that answers at
    # once: the update proves both and writes the faster.
    proof_world(sandbox, {"delay_ms": 400}, {"20.205.243.166": "serve"},
                {"github.com": ["20.205.243.166"]})
    print("== The world: the list's 140.82.112.3 answers github.com 400 ms late; DNS offers "
          "20.205.243.166, which answers at once")
    sandbox.start_hostwick()
    steps = sandbox.drive("find", "click:Command1", "wait", "read")
    check(steps["wait"]["outcome"] == "success", "the update failed: %s" % steps["wait"])
    sandbox.screenshot(screenshot)
    after = sandbox.read_hosts()
    print("\n== C:\\windows\\system32\\drivers\\etc\\hosts, before and after the update")
    sys.stdout.writelines(difflib.unified_diff(
        before.decode("latin-1").replace("\r\n", "\n").splitlines(True),
        after.decode("latin-1").replace("\r\n", "\n").splitlines(True),
        "hosts (before)", "hosts (after)"))
    print("\n== The request the test server saw")
    for request in sandbox.requests():
        print("%s %s" % (request["method"], request["path"]))
        for name, value in request["headers"]:
            print("  %s: %s" % (name, value))
    print("\n== The window said: %s" % steps["read"]["tip"])
    print("== Launched: %s" % "; ".join(
        "%s (show %s)" % (r["command_line"], r["show_window"])
        for r in sandbox.wait_for_launches(1)))
    print("== Screenshot: %s" % screenshot)
    close_and_expect_exit_zero(sandbox)
    table = sandbox.drive("run:/check")["run"]
    print("\n== Hostwick.exe /check (exit code %d)" % table["exit_code"])
    print(table["console"])


def report_demo(sandbox, screenshot):
    """The failure report as a Chinese Windows shows it when no address can be reached."""
    sandbox.env["LC_ALL"] = "zh_CN.UTF-8"
    before = sandbox.read_hosts()
    sandbox.start_hostwick()
    steps = sandbox.drive("find", "click:Command1", "wait", timeout_ms=40000)
    report = steps["wait"]["report"]
    check(report is not None, "no failure report came up: %s" % steps["wait"])
    sandbox.screenshot(screenshot)
    sandbox.drive("find", "dismiss")
    check(sandbox.wait_hostwick() != 0, "Hostwick.exe exited with 0 after a failure")
    check_hosts(sandbox, before, "after the failure")
    print("== The report said:\n%s" % report["text"].replace("\r\n", "\n"))
    print("== Screenshot: %s" % screenshot)


def check_demo(sandbox, screenshot):
    """The check's window as a Chinese Windows shows it, github.com's address reset and a
    faster one verified."""
    sandbox.env["LC_ALL"] = "zh_CN.UTF-8"
    sandbox.hosts_path.write_bytes(fixture("hosts.with-block.txt"))  # github.com at 140.82.113.4
    proof_world(sandbox, "serve", {"140.82.113.4": "reset", "20.205.243.166": "serve"},
                {"github.com": ["20.205.243.166"]})
    sandbox.start_hostwick()
    shown = sandbox.drive("find", "showcheck:%d" % CHECK_MENU_ID)["showcheck"]
    check(shown["window"], "no check window came up: %s" % shown)
    sandbox.screenshot(screenshot)
    close_and_expect_exit_zero(sandbox)
    print("== The check's table:\n%s" % shown["table"].replace("\r\n", "\n"))
    print("== Screenshot: %s" % screenshot)


# ----------------------------------------------------------------------------------------
# The benchmark


def bench(sandbox, runs):
    def timed_updates():
        times = []
        for _ in range(runs):
            sandbox.start_hostwick()
            steps = sandbox.drive("find", "click:Command1", "wait")
            check(steps["wait"]["outcome"] == "success", "an update failed: %s" % steps["wait"])
            times.append(steps["wait"]["ms"])
            close_and_expect_exit_zero(sandbox)
        return times

    sandbox.serve(LIST, host=CDN)
    sandbox.serve(LIST, host=SECOND_MIRROR)
    healthy = timed_updates()
    cdn = sandbox.servers.pop(0)
    cdn.terminate()
    cdn.wait(timeout=10)
    sandbox.serve(None, host=CDN, mode="stall")
    stalled = timed_updates()
    print("click to success, median of %d runs: CDN healthy %d ms, CDN stalled %d ms "
          "(runs: %s; %s)" % (runs, statistics.median(healthy), statistics.median(stalled),
                              healthy, stalled))


CERTIFIED_NAMES = ["github.com", "api.github.com", "github.githubassets.com",
                   "avatars.githubusercontent.com", "raw.githubusercontent.com",
                   "github.global.ssl.fastly.net", "gist.github.com", "codeload.github.com",
                   "objects.githubusercontent.com", "collector.github.com"]


def bench_proof(sandbox, runs):
    """The probing step with the real prober (bench/probe_benchmark.exe) for 40 addresses of
    the GitHub names, each answering after 20 to 215 ms; then with 10 of them never answering;
    then for 256, one per address line of the longest list the grammar takes, each answering
    after 20 to 215 ms."""
    program = sandbox.hostwick_exe.parent.parent / "bench" / "probe_benchmark.exe"
    for label, count, silent in (("40 candidates, every one answering", 40, 0),
                                 ("40 candidates, 10 never answering", 40, 10),
                                 ("256 candidates, every one answering", 256, 0)):
        addresses = ["140.82.%d.%d" % (120 + i // 200, 1 + i % 200) for i in range(count)]
        targets = ["%s=%s" % (CERTIFIED_NAMES[i % len(CERTIFIED_NAMES)], address)
                   for i, address in enumerate(addresses)]
        sandbox.world(addresses={
            address: ("silent" if i < silent else {"delay_ms": 20 + 5 * (i % 40)})
            for i, address in enumerate(addresses)})
        output = sandbox.work / "probe-benchmark.out"
        with open(output, "wb") as out:
            subprocess.run(["wine", str(program), "--runs", str(runs), *targets],
                           env=sandbox.env, cwd=sandbox.work, stdout=out,
                           stderr=subprocess.DEVNULL, timeout=120)
        print("== %s" % label)
        sys.stdout.write(output.read_text("utf-8", "replace"))


# ----------------------------------------------------------------------------------------


def prepare(base):
    base = Path(base)
    if base.exists():
        shutil.rmtree(base)
    base.mkdir(parents=True)
    subprocess.run(["bash", str(TOOLKIT / "make_ca.sh"), str(base / "certs")], check=True,
                   timeout=60)
    env = dict(os.environ, **WINE_ENV, WINEPREFIX=str(base / "prefix"))
    env.pop("DISPLAY", None)
    subprocess.run(["wineboot", "--init"], env=env, timeout=240, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    # Wine's UI fonts have no Chinese glyphs; link them to an installed CJK font, so that the
    # captions read in a screenshot as they would on a Chinese Windows.
    subprocess.run(["bash", str(SOURCE / "scripts" / "lib" / "wine_cjk_fonts.sh")], env=env,
                   timeout=120, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    check((base / "prefix" / "system.reg").exists(), "wineboot made no prefix")
    log("prepared %s" % base)
    return 0


# The options that name files or folders.
PATH_ARGUMENTS = ("base", "work", "hostwick", "driver", "recorder", "screenshot", "planted_dll")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("command", choices=["list", "prepare", "case", "demo", "report", "check",
                                            "bench", "bench-proof"])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("name", nargs="?")
    parser.add_argument("--base")
    parser.add_argument("--work")
    parser.add_argument("--hostwick")
    parser.add_argument("--driver")
    parser.add_argument("--recorder")
    parser.add_argument("--planted-dll")
    parser.add_argument("--screenshot")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    # The sandbox runs the driver and the program from each case's own folder, so a path given
    # relative to the caller's working folder would name nothing there.
    for name in PATH_ARGUMENTS:
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))

    if args.command == "list":
        print("\n".join(CASES))
        return 0
    try:
        if args.command == "prepare":
            return prepare(args.base)
        if args.command == "case" and args.name not in CASES:
            parser.error("unknown case %r; the cases are: %s" % (args.name, ", ".join(CASES)))
        if not args.inside:
            return enter_sandbox(args, [
                args.command, *([args.name] if args.name else []), "--runs", str(args.runs),
                *(option for name in PATH_ARGUMENTS if getattr(args, name)
                  for option in ("--" + name.replace("_", "-"), getattr(args, name)))])
        signal.signal(signal.SIGTERM, interrupt)
        signal.signal(signal.SIGALRM, interrupt)
        signal.alarm(CASE_BUDGET_SECONDS)
        with Sandbox(args.base, args.work, args.hostwick, args.driver, args.recorder,
                     args.planted_dll) as sandbox:
            if args.command == "report":
                report_demo(sandbox, Path(args.screenshot or Path(args.work) / "report.png").resolve())
            elif args.command == "check":
                check_demo(sandbox, Path(args.screenshot or Path(args.work) / "check.png").resolve())
            elif args.command == "demo":
                demo(sandbox, Path(args.screenshot or Path(args.work) / "demo.png").resolve())
            elif args.command == "bench":
                bench(sandbox, args.runs)
            elif args.command == "bench-proof":
                bench_proof(sandbox, args.runs)
            else:
                log("case %s" % args.name)
                CASES[args.name](sandbox)
        log("PASS")
        return 0
    except (CaseFailed, Interrupted) as failure:
        log("FAIL: %s" % failure)
        return 1



if __name__ == "__main__":
    sys.exit(main())

