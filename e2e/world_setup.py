"""The world a case runs in: the namespaces enter.sh makes, a copy of the prepared Wine
prefix, the recording stand-ins in its system32, an X server, and the test servers and DNS
resolvers the program's requests and probes reach (testing/sandbox/)."""

import json
import re
import os
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

from facts import (CDN, LIST_ADDRESSES, MIRRORS, SANDBOX_HOSTS, SOURCE, TOOLKIT, WINE_USER_SID,
                   windows_path)
from checks import CaseFailed, check, log, read_launch_log
import world  # noqa: E402  (testing/sandbox/world.py, on the path facts.py gives)
import xvfb  # noqa: E402  (testing/sandbox/xvfb.py)

WINE_ENV = {"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}
# Wine's own programs, which run in a prefix for as long as its server does.
WINE_OWN_PROGRAMS = {"services.exe", "winedevice.exe", "plugplay.exe", "svchost.exe", "rpcss.exe",
                     "explorer.exe", "conhost.exe"}
# Wine starts its builtin ipconfig.exe and rundll32.exe whatever file lies in system32, unless
# told to prefer the native one: here, the recording stand-in. Wine hands WINEDLLOVERRIDES on
# even to a child that the program gives an environment of its own.
RECORDED_PROGRAMS = ("ipconfig.exe", "rundll32.exe")
CASE_DLL_OVERRIDES = "mscoree,mshtml=;ipconfig.exe,rundll32.exe=n"
# Files of system32 that a case writes, so each case needs its own copy of them.
WRITTEN_IN_SYSTEM32 = ("ipconfig.exe", "rundll32.exe", "drivers", "tasks")


class Interrupted(Exception):
    pass


def interrupt(signum, _frame):
    raise Interrupted("stopped by signal %d" % signum)


def prepare(base):
    """The test certificates and a fresh Wine prefix under `base`, once per test run."""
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


def enter_sandbox(args, script, argv):
    """Runs `script` with `argv` again inside fresh namespaces and returns its exit code: 77
    when this system allows none."""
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
         "--hosts", str(hosts), "--shared-wineserver",
         # The probing benchmark's worlds of up to 1024 servers take longer than a case.
         *(["--limit", "900"] if args.command == "bench-proof" else []), "--",
         sys.executable, str(script), *argv, "--inside"],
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


class World:
    """One case's world inside the namespaces enter.sh made: its X, Wine prefix and servers.
    The program and the driver run in it (driver_steps.Driver); every process it starts is
    stopped by its own id when the case ends."""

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
        for name in RECORDED_PROGRAMS:
            shutil.copyfile(self.recorder_exe, self.system32 / name)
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

    # -- the prefix's files and settings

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

    def set_registry(self, key, name, kind, data):
        """Sets a registry value of the prefix, as `wine reg add` does; the next process sees
        it."""
        subprocess.run(["wine", "reg", "add", key, "/v", name, "/t", kind, "/d", data, "/f"],
                       env=self.env, check=True, timeout=60, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def read_registry_value(self, key, name):
        """A REG_SZ value of the prefix's registry, as `wine reg export` writes it; None when
        the key or the value is missing."""
        exported = self.work / "exported.reg"
        if exported.exists():
            exported.unlink()
        done = subprocess.run(["wine", "reg", "export", key, windows_path(exported), "/y"],
                              env=self.env, timeout=60, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        if done.returncode != 0 or not exported.exists():
            return None
        text = exported.read_bytes().decode("utf-16")
        found = re.search(r'(?m)^"%s"="((?:[^"\\]|\\.)*)"\r?$' % re.escape(name), text)
        if not found:
            return None
        escapes = {"n": "\n", "r": "\r", "0": "\0", "\\": "\\", '"': '"'}
        return re.sub(r"\\(.)", lambda m: escapes.get(m.group(1), m.group(1)), found.group(1))

    def trust_wine_user(self):
        """Names Wine's one user as a writer the daily update's copy may have, in the machine's
        registry, where on Windows only an administrator can: Wine gives every file to that
        user, so without it no folder there would pass the program's check."""
        self.set_registry("HKLM\\SOFTWARE\\Hostwick", "DailyCopyWriters", "REG_SZ",
                          WINE_USER_SID)

    @property
    def hosts_path(self):
        return self.system32 / "drivers" / "etc" / "hosts"

    def read_hosts(self):
        return self.hosts_path.read_bytes() if self.hosts_path.exists() else None

    @property
    def backup_path(self):
        return self.hosts_path.with_name("hosts.hostwick.bak")

    def read_backup(self):
        return self.backup_path.read_bytes() if self.backup_path.exists() else None

    @property
    def install_folder(self):
        """%ProgramFiles%\\Hostwick, where turning the daily update on puts the copy."""
        return self.prefix / "drive_c" / "Program Files" / "Hostwick"

    @property
    def task_folder(self):
        """Where Wine's Task Scheduler keeps the tasks of the folder \\Hostwick, one file each."""
        return self.system32 / "tasks" / "Hostwick"

    def downloads_folder(self):
        """A folder of the user's with a copy of the program, which is also the working
        folder the program is started in; returns it and the copy's path."""
        folder = self.prefix / "drive_c" / "users" / "Public" / "Downloads" / "hostwick"
        folder.mkdir(parents=True)
        exe = folder / "Hostwick.exe"
        shutil.copyfile(self.hostwick_exe, exe)
        return folder, exe

    # -- the servers the program reaches

    def serve(self, answer, certificate="server", host=CDN, mode="serve"):
        """Starts a test server for `host` on its loopback address, port 443, with `answer` for
        the list's path there (a route of testing/sandbox/route_answers.py); `mode` "stall"
        (a host that takes the connection and never answers) or "full-backlog" (one whose
        connection attempts vanish) makes one that never answers."""
        address, path = MIRRORS[host]
        log_path = self.log_of(host)
        log_path.touch()
        if mode == "serve":
            entry = {"certificate": certificate, "http": True, "log": str(log_path)}
            routes = {path: answer}
        else:
            entry, routes = {"stall": "silent", "full-backlog": "drop"}[mode], {}
        self.server_world(host, addresses={address: entry}, routes=routes)

    def server_world(self, name, **description):
        """Starts a world of testing/sandbox/world.py without DNS beside the case's (world()),
        named `name`, for servers that stay while the case's world changes; returns it. It
        stops with the case, or with stop_server(`name`)."""
        check(name not in self.server_of, "a world named %s serves already" % name)
        self.worlds_made += 1
        started = world.World(self.work / ("world-%d-%s" % (self.worlds_made, name)),
                              self.base / "certs", dns=False, **description)
        try:
            started.start()
        except world.WorldError as error:
            raise CaseFailed(str(error))
        self.server_of[name] = started
        return started

    def stop_server(self, host=CDN):
        """Stops the test server for `host` (a server_world's name), so that another can take
        its place."""
        server = self.server_of.pop(host, None)
        if server:
            server.stop()

    def world(self, **description):
        """Starts the addresses' TLS servers and the DNS resolvers of testing/sandbox/world.py
        (see there for the description: addresses=, names=, aliases=, resolvers=,
        system_resolver=, processes=), with
        the test certificates; returns the world, whose connections() and queries() tell what
        the program did. It stops with the case, or when the next one starts: one world at a
        time, so a case's own takes the place of the list's sound one it started in."""
        for earlier in self.worlds:
            earlier.stop()
        self.worlds = []
        self.worlds_made += 1
        started = world.World(self.work / ("world-%d" % self.worlds_made), self.base / "certs",
                              **description)
        try:
            started.start()
        except world.WorldError as error:
            raise CaseFailed(str(error))
        self.worlds.append(started)
        return started

    # -- what the program did

    def log_of(self, host):
        return self.requests_log if host == CDN else \
            self.work / ("requests-%s.jsonl" % host)

    def requests(self, host=CDN):
        log_path = self.log_of(host)
        if not log_path.exists():
            return []
        lines = log_path.read_text(encoding="utf-8").splitlines()
        return [json.loads(line) for line in lines if line.strip()]

    def loads(self):
        """The lines the recording stand-in DLL wrote, one per load."""
        if not self.load_log.exists():
            return []
        return self.load_log.read_text(encoding="utf-8").splitlines()

    def launches(self):
        """The recording stand-ins' records, each a dict of its fields, in the order they were
        written. A stand-in started with the program's own environment, which lacks the log's
        variable, writes beside itself in system32."""
        records = []
        for log_path in (self.launch_log, *(self.system32 / (name + ".log")
                                            for name in RECORDED_PROGRAMS)):
            records.extend(read_launch_log(log_path))
        return sorted(records, key=lambda record: int(record.get("time", 0)))

    def wait_for_launches(self, count, seconds=30):
        deadline = time.monotonic() + seconds
        while len(self.launches()) < count and time.monotonic() < deadline:
            time.sleep(0.1)
        return self.launches()

    def programs_running(self):
        """The names of the Windows programs running in this case's namespaces, but Wine's own."""
        namespace = os.readlink("/proc/self/ns/mnt")
        names = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                if os.readlink("/proc/%s/ns/mnt" % entry) != namespace:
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

    # -- teardown: each process by its own id

    def __exit__(self, *exc):
        if self.hostwick and self.hostwick.poll() is None:
            self.hostwick.kill()
            self.hostwick.wait()
        if self.env:
            subprocess.run(["wineserver", "-k"], env=self.env, timeout=30,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for started in (*self.worlds, *self.server_of.values()):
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
