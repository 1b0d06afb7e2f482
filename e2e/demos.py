"""Runs for a person rather than for CTest: the demo of one update, the failure report, the
usage box, the check's window and the daily update's state in Chinese with their screenshots,
and the benchmarks."""

import difflib
import os
import re
import statistics
import subprocess
import sys
import time
from pathlib import Path

from checks import check, check_hosts
from driver_steps import (close_and_expect_exit_zero, dismiss_and_close, expect_failure_exit,
                          system_command)
from facts import (CDN, CHECK_MENU_ID, DAILY_COMMAND, DNS_ADDRESS, LIST, SECOND_MIRROR, TASK_ARGUMENT,
                   TEXT)
from cases.proof import check_world, proof_world


def demo(sandbox, screenshot):
    """One update, printed: the hosts file's diff, the request, a screenshot, then /check."""
    before = sandbox.read_hosts()
    sandbox.serve(LIST)
    # The list's address for github.com answers 400 ms late; DNS knows one that answers at
    # once: the update proves both and writes the faster.
    proof_world(sandbox, {"delay_ms": 400}, {DNS_ADDRESS: "serve"}, {"github.com": [DNS_ADDRESS]})
    print("== The world: the list's 140.82.112.3 answers github.com 400 ms late; DNS offers "
          "20.205.243.166, which answers at once")
    sandbox.start_hostwick()
    steps = sandbox.drive("find", "click:Command1", "wait", "read")
    check(steps["wait"]["outcome"] == "success", "the update failed: %s" % steps["wait"])
    # The success names the swap: github.com's 400 ms before, its new time after.
    check(re.search(r"github\.com 4[0-9][0-9] ms" + re.escape(TEXT["kChangedTo"]) + r"[0-9]+ ms",
                    steps["read"]["tip"]), "the tip does not name the swap: %r" % steps["read"]["tip"])
    sandbox.screenshot(screenshot)
    changes = sandbox.drive("find", "showchanges")["showchanges"]
    changes_shot = screenshot.with_name(screenshot.stem + "-changes" + screenshot.suffix)
    sandbox.screenshot(changes_shot)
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
    print("== 查看更改 showed (%d rows):\n%s" % (changes["rows"], changes["table"]))
    print("== Its screenshot: %s" % changes_shot)
    print("== Launched: %s" % "; ".join(
        "%s (show %s)" % (r["command_line"], r["show_window"])
        for r in sandbox.wait_for_launches(1)))
    print("== Screenshot: %s" % screenshot)
    close_and_expect_exit_zero(sandbox)
    table = sandbox.drive("run:/check")["run"]
    print("\n== Hostwick.exe /check (exit code %d)" % table["exit_code"])
    print(table["console"])
    # The same update from the command line, from the same hosts file: it says the same.
    sandbox.hosts_path.write_bytes(before)
    updated = sandbox.drive("run:/update")["run"]
    check(re.search(r"github\.com 4[0-9][0-9] ms" + re.escape(TEXT["kChangedTo"]) + r"[0-9]+ ms",
                    updated["console"] or ""), "/update does not name the swap: %s" % updated)
    print("\n== Hostwick.exe /update, from the hosts file as it was (exit code %d)" %
          updated["exit_code"])
    print(updated["console"])


def report_demo(sandbox, screenshot):
    """The failure report as a Chinese Windows shows it when no address can be reached."""
    sandbox.env["LC_ALL"] = "zh_CN.UTF-8"
    before = sandbox.read_hosts()
    sandbox.start_hostwick()
    steps = sandbox.drive("find", "click:Command1", "wait", timeout_ms=40000)
    report = steps["wait"]["report"]
    check(report is not None, "no failure report came up: %s" % steps["wait"])
    sandbox.screenshot(screenshot)
    dismiss_and_close(sandbox, sandbox.drive("find", "dismiss", "alive:0", "close"))
    check_hosts(sandbox, before, "after the failure")
    print("== The report said:\n%s" % report["text"].replace("\r\n", "\n"))
    print("== Screenshot: %s" % screenshot)


def usage_demo(sandbox, screenshot):
    """The usage box that a switch the program does not know shows, as a Chinese Windows shows
    it; OK then ends the program with the usage's exit code."""
    sandbox.env["LC_ALL"] = "zh_CN.UTF-8"
    program = subprocess.Popen(["wine", str(sandbox.hostwick_exe), "/bogus"], env=sandbox.env,
                               cwd=sandbox.work, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    display = {**sandbox.env, "DISPLAY": sandbox.display}
    deadline = time.monotonic() + 30
    box = ""
    while not box:
        check(time.monotonic() < deadline, "no usage box came up within 30 s")
        check(program.poll() is None, "Hostwick.exe /bogus ended with %s" % program.poll())
        box = subprocess.run(["xdotool", "search", "--name", "^Hostwick$"], env=display,
                             capture_output=True, text=True, timeout=10).stdout.split()
        box = box[0] if box else ""
        time.sleep(0.1)
    time.sleep(0.5)  # the box paints itself once shown
    sandbox.screenshot(screenshot)
    subprocess.run(["xdotool", "key", "--window", box, "Return"], env=display, timeout=10)
    code = program.wait(timeout=30)
    check(code == 2, "Hostwick.exe /bogus exited with %d after OK" % code)
    print("== Screenshot: %s" % screenshot)


def check_demo(sandbox, screenshot):
    """The check's window as a Chinese Windows shows it, github.com's address reset and a
    faster one verified."""
    sandbox.env["LC_ALL"] = "zh_CN.UTF-8"
    check_world(sandbox)
    sandbox.start_hostwick()
    shown = sandbox.drive("find", "showcheck:%d" % CHECK_MENU_ID)["showcheck"]
    check(shown["window"], "no check window came up: %s" % shown)
    sandbox.screenshot(screenshot)
    close_and_expect_exit_zero(sandbox)
    print("== The check's table:\n%s" % shown["table"].replace("\r\n", "\n"))
    print("== Screenshot: %s" % screenshot)


def daily_demo(sandbox, screenshot, dpi):
    """The window in Chinese at `dpi` after one real run of the task's command and a click that
    turned the daily update on: the label says when it runs, the lines under the check box
    where the copy is and how the run went."""
    sandbox.env["LC_ALL"] = "zh_CN.UTF-8"
    sandbox.set_registry("HKCU\\Control Panel\\Desktop", "LogPixels", "REG_DWORD", str(dpi))
    sandbox.trust_wine_user()
    sandbox.serve(LIST)
    run = sandbox.drive("run:" + TASK_ARGUMENT)["run"]
    check(run["exit_code"] == 0, "%s failed: %s" % (TASK_ARGUMENT, run))
    sandbox.start_hostwick()
    tip = system_command(sandbox, DAILY_COMMAND, "read")["read"]["tip"]
    sandbox.screenshot(screenshot)
    close_and_expect_exit_zero(sandbox)
    print("== %s said:\n%s" % (TASK_ARGUMENT, run["console"]))
    print("== The label said: %s" % tip)
    print("== Screenshot: %s" % screenshot)


def bench(sandbox, runs):
    """Time from the click to the success message, median of `runs`, with the CDN healthy and
    with it stalling (a mirror standing in)."""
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
    sandbox.stop_server(CDN)
    sandbox.serve(None, host=CDN, mode="stall")
    stalled = timed_updates()
    print("click to success, median of %d runs: CDN healthy %d ms, CDN stalled %d ms "
          "(runs: %s; %s)" % (runs, statistics.median(healthy), statistics.median(stalled),
                              healthy, stalled))


CERTIFIED_NAMES = ["github.com", "api.github.com", "github.githubassets.com",
                   "avatars.githubusercontent.com", "raw.githubusercontent.com",
                   "github.global.ssl.fastly.net", "gist.github.com", "codeload.github.com",
                   "objects.githubusercontent.com", "collector.github.com"]


def _runs_of(text):
    """The batch times (ms) of each run a benchmark's output line names."""
    return [float(line.split(" in ")[1].split(" ms")[0]) for line in text.splitlines()
            if line.startswith("run ")]


# The processes that serve the probing benchmark's world: at 256 handshakes at once one
# process was measured at 0.7 to 2.4 cores, four at 10 % to 53 % each (100 % at 1024).
WORLD_PROCESSES = 4


def _cpu_seconds(processes):
    """The processor time (user + system, s) each of `processes` has used so far."""
    tick = os.sysconf("SC_CLK_TCK")
    times = []
    for process in processes:
        with open("/proc/%d/stat" % process.pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        times.append((int(fields[11]) + int(fields[12])) / tick)
    return times


def _busiest(before, after, seconds):
    """The share of one core the busiest process used between two _cpu_seconds."""
    return max((b - a) / seconds for a, b in zip(before, after)) if seconds > 0 else 0


def bench_proof(sandbox, runs, before=None):
    """The prober's batch (bench/probe_benchmark.exe: the warm-up, then every candidate in one
    ProbeAll) beside its peer, Python's asyncio and ssl making the same probes
    (bench/probe_peer.py), one after the other against the same world, served by processes of
    its own: 40 addresses of the GitHub names, each answering after 20 to 215 ms; the same with
    10 never answering; 256 (also from one process, to show what the world's own pace costs),
    700 and 1024 answering; and 256 and 700 again with one busy loop per core, with the probing
    step's 2 s for each probe, and 700 with 3 s. Each side's line is followed by the busiest
    world process's share of a core while it ran. `before`, a probe_benchmark.exe of another
    build, runs in each row too, right before this build's, against the same world."""
    program = sandbox.hostwick_exe.parent.parent / "bench" / "probe_benchmark.exe"
    peer = Path(__file__).resolve().parent.parent / "bench" / "probe_peer.py"
    for label, count, silent, busy, limit, processes in (
            ("40 candidates, every one answering", 40, 0, False, 2000, WORLD_PROCESSES),
            ("40 candidates, 10 never answering", 40, 10, False, 2000, WORLD_PROCESSES),
            ("256 candidates, every one answering, the world in one process", 256, 0, False,
             2000, 1),
            ("256 candidates, every one answering", 256, 0, False, 2000, WORLD_PROCESSES),
            ("700 candidates, every one answering", 700, 0, False, 2000, WORLD_PROCESSES),
            ("1024 candidates, every one answering", 1024, 0, False, 2000, WORLD_PROCESSES),
            ("256 candidates, one busy loop per core", 256, 0, True, 2000, WORLD_PROCESSES),
            ("700 candidates, one busy loop per core", 700, 0, True, 2000, WORLD_PROCESSES),
            ("700 candidates, one busy loop per core, 3 s for each", 700, 0, True, 3000,
             WORLD_PROCESSES)):
        addresses = ["140.82.%d.%d" % (120 + i // 200, 1 + i % 200) for i in range(count)]
        targets = ["%s=%s" % (CERTIFIED_NAMES[i % len(CERTIFIED_NAMES)], address)
                   for i, address in enumerate(addresses)]
        served = sandbox.world(addresses={
            address: ("silent" if i < silent else {"delay_ms": 20 + 5 * (i % 40)})
            for i, address in enumerate(addresses)}, processes=processes)
        servers = served.serving_processes()
        loops = [subprocess.Popen([sys.executable, "-c", "while True: pass"])
                 for _ in range(os.cpu_count() if busy else 0)]
        try:
            listed = sandbox.work / "probe-targets.txt"
            listed.write_text("".join(target + "\n" for target in targets))
            def timed(benchmark):
                output = sandbox.work / "probe-benchmark.out"
                used, begun = _cpu_seconds(servers), time.monotonic()
                with open(output, "wb") as out:
                    subprocess.run(["wine", str(benchmark), "--runs", str(runs),
                                    "--limit", str(limit), "--targets", "Z:" + str(listed)],
                                   env=sandbox.env, cwd=sandbox.work, stdout=out,
                                   stderr=subprocess.DEVNULL, timeout=180)
                load = _busiest(used, _cpu_seconds(servers), time.monotonic() - begun)
                return output.read_text("utf-8", "replace"), load

            earlier = timed(before) if before else None
            ours, ours_load = timed(program)
            used, begun = _cpu_seconds(servers), time.monotonic()
            theirs = subprocess.run(
                [sys.executable, str(peer), "--ca", str(sandbox.base / "certs" / "ca.pem"),
                 "--runs", str(runs), "--limit", str(limit), *targets],
                capture_output=True, text=True, timeout=180).stdout
            theirs_load = _busiest(used, _cpu_seconds(servers), time.monotonic() - begun)
        finally:
            for loop in loops:
                loop.kill()
                loop.wait()
            served.stop()
        print("== %s (the world in %d process%s)" % (label, processes,
                                                    "" if processes == 1 else "es"))
        if earlier:
            print("-- the build before, under Wine")
            sys.stdout.write(earlier[0])
            print("   the busiest world process: %.0f%% of a core" % (100 * earlier[1]))
        print("-- Hostwick's prober under Wine")
        sys.stdout.write(ours)
        print("   the busiest world process: %.0f%% of a core" % (100 * ours_load))
        print("-- the peer, asyncio + ssl")
        sys.stdout.write(theirs)
        print("   the busiest world process: %.0f%% of a core" % (100 * theirs_load))
        pairs = list(zip(_runs_of(ours), _runs_of(theirs)))
        print("-- to the peer, run by run: %s" % ", ".join(
            "%.2f" % (a / b) for a, b in pairs if b))
        sys.stdout.flush()
