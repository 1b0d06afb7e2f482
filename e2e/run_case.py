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
      One update, printed for a person: the hosts file's diff, the request, a screenshot of
      the window and one of its 查看更改 table (the first's name with "-changes" added).
  run_case.py report --base DIR --work DIR --hostwick EXE --driver EXE --recorder EXE
              --screenshot PNG
      One update offline, in Chinese: the failure report's text and a screenshot of it.
  run_case.py usage --base DIR --work DIR --hostwick EXE --driver EXE --recorder EXE
              --screenshot PNG
      Hostwick.exe /bogus without a console, in Chinese: a screenshot of the usage box.
  run_case.py check --base DIR --work DIR --hostwick EXE --driver EXE --recorder EXE
              --screenshot PNG
      The menu's check of a block whose github.com address is reset, in Chinese: its table
      and a screenshot of its window.
  run_case.py daily --base DIR --work DIR --hostwick EXE --driver EXE --recorder EXE
              --screenshot PNG [--dpi 96|144]
      One run of the task's command, then the window's click that turns the daily update on,
      in Chinese: what each said and a screenshot of the window with the daily update's state.
  run_case.py bench --runs N --base DIR --work DIR --hostwick EXE --driver EXE --recorder EXE
      Time from the click to the success message, median of N runs, with the CDN healthy and
      with it stalling (a mirror standing in).
  --dpi N sets the DPI of the case's Wine prefix (for the report and usage screenshots at 144).

The program's addresses and paths are constants, so a case gives it a sandbox instead: a
private mount and network namespace with only loopback (testing/sandbox/enter.sh), an
/etc/hosts that sends cdn.jsdelivr.net and github.com to 127.0.0.1 and each other address of
the list to a loopback address of its own (MIRRORS), a CA bundle that also trusts the test CA,
test HTTPS servers on port 443 of those addresses, its own Xvfb and its own Wine prefix. The window is
driven from outside by the driver .exe; a recording stand-in replaces system32's ipconfig.exe and
rundll32.exe, so every launch is seen and nothing real is started. The cases of planted files
copy the program into a folder of its own, as a download would be, and put files there that
a standard user could have written.

The parts: facts.py (what the cases know of the program, through
testing/sandbox/program_facts.py), world_setup.py (the sandbox and its servers),
driver_steps.py (the program and the driver's steps), checks.py (what is checked of what the
program did), cases/ (the cases, by concern) and demos.py (the runs for a person).

Exit code: 0 passed, 1 failed, 77 skipped (no namespaces here). Every process a case starts
is stopped by its own id when the case ends, passed or failed.
"""

import argparse
import os
import signal
import sys
from pathlib import Path

from checks import CaseFailed, log
from demos import bench, bench_proof, check_demo, daily_demo, demo, report_demo, usage_demo
from driver_steps import Driver
from world_setup import Interrupted, World, enter_sandbox, interrupt, prepare
from cases import CASES

# The inside of a case ends itself after this many seconds, cleaning up, well before CTest's
# own limit would kill it without a chance to stop what it started.
CASE_BUDGET_SECONDS = 150


class Sandbox(World, Driver):
    """One case's world, with the program and the driver run in it."""


# The options that name files or folders.
PATH_ARGUMENTS = ("base", "work", "hostwick", "driver", "recorder", "screenshot", "planted_dll",
                  "before")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("command", choices=["list", "prepare", "case", "demo", "report", "usage",
                                            "check", "daily", "bench", "bench-proof"])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--dpi", type=int)
    parser.add_argument("name", nargs="?")
    parser.add_argument("--base")
    parser.add_argument("--work")
    parser.add_argument("--hostwick")
    parser.add_argument("--driver")
    parser.add_argument("--recorder")
    parser.add_argument("--planted-dll")
    parser.add_argument("--screenshot")
    parser.add_argument("--before", help="bench-proof: the probe_benchmark.exe of another build, "
                                         "run in each row beside this build's")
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
            return enter_sandbox(args, Path(__file__).resolve(), [
                args.command, *([args.name] if args.name else []), "--runs", str(args.runs),
                *(("--dpi", str(args.dpi)) if args.dpi else ()),
                *(option for name in PATH_ARGUMENTS if getattr(args, name)
                  for option in ("--" + name.replace("_", "-"), getattr(args, name)))])
        signal.signal(signal.SIGTERM, interrupt)
        signal.signal(signal.SIGALRM, interrupt)
        # The probing benchmark's nine worlds of up to 1024 servers take longer than a case.
        signal.alarm(CASE_BUDGET_SECONDS * (10 if args.command == "bench-proof" else 1))
        with Sandbox(args.base, args.work, args.hostwick, args.driver, args.recorder,
                     args.planted_dll) as sandbox:
            if args.dpi:
                sandbox.set_registry(r"HKCU\Control Panel\Desktop", "LogPixels", "REG_DWORD",
                                     str(args.dpi))
            if args.command == "report":
                report_demo(sandbox, Path(args.screenshot or Path(args.work) / "report.png").resolve())
            elif args.command == "usage":
                usage_demo(sandbox, Path(args.screenshot or Path(args.work) / "usage.png").resolve())
            elif args.command == "check":
                check_demo(sandbox, Path(args.screenshot or Path(args.work) / "check.png").resolve())
            elif args.command == "daily":
                daily_demo(sandbox, Path(args.screenshot or Path(args.work) / "daily.png").resolve(),
                           args.dpi)
            elif args.command == "demo":
                demo(sandbox, Path(args.screenshot or Path(args.work) / "demo.png").resolve())
            elif args.command == "bench":
                bench(sandbox, args.runs)
            elif args.command == "bench-proof":
                bench_proof(sandbox, args.runs, args.before)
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

