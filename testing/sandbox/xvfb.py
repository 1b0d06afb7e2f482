#!/usr/bin/env python3
"""Starts Xvfb on a free display that it picks itself, for the scripts and the end-to-end cases.

Run as a program it prints ":N PID" and leaves the server running, for the shell scripts
(scripts/lib/wine_env.sh); the end-to-end runner calls start() directly and keeps the process.

Xvfb is told to choose the display (-displayfd) rather than handed one, but several servers
started at once (cases side by side, each in its own network namespace but sharing /tmp, where X
keeps its display locks) can still pick the same display; the one that loses exits, and another
try picks a free one.
"""

import argparse
import os
import subprocess
import sys
import time


class XvfbFailed(Exception):
    pass


def _try_once(screen, log):
    """Starts one Xvfb; returns (process, ":N"), or None if it exited without a display."""
    read_end, write_end = os.pipe()
    with open(log, "ab") as errors:
        process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=errors)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 15
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if number.strip().isdigit():
        return process, ":" + number.decode().strip()
    process.kill()
    process.wait()
    return None


def start(screen, log, attempts=5):
    """Returns (process, ":N") of a running Xvfb; raises XvfbFailed with its log's end."""
    for attempt in range(attempts):
        started = _try_once(screen, log)
        if started is not None:
            return started
        time.sleep(0.2 * (attempt + 1))
    with open(log, "rb") as errors:
        raise XvfbFailed("Xvfb did not start: " + errors.read().decode(errors="replace")[-2000:])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--screen", default="1280x800x24")
    parser.add_argument("--log", default=os.devnull)
    args = parser.parse_args()
    try:
        process, display = start(args.screen, args.log)
    except XvfbFailed as failure:
        print(failure, file=sys.stderr)
        return 1
    print(display, process.pid)
    return 0


if __name__ == "__main__":
    sys.exit(main())
