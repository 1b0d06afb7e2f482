#!/usr/bin/env python3
"""Serves TLS connections from one world (testing/sandbox/world.py) one after another, many at
a time, to see that it stays up however many it has served: TLS handshakes with Python's own
client against a "serve" address, in a pool of threads, then a report of how many completed,
how many failed, what the world said it could not accept, and the most descriptors the process
held at once.

Usage: world_connections.py [--connections N] [--threads T]
(it enters a private network namespace of its own through testing/sandbox/enter.sh)
"""

import argparse
import os
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

SANDBOX = Path(__file__).resolve().parents[1] / "sandbox"
sys.path.insert(0, str(SANDBOX))
import world  # noqa: E402  (testing/sandbox/world.py)

ADDRESS = "140.82.112.3"


def run(connections, threads):
    with tempfile.TemporaryDirectory() as temp:
        work = Path(temp)
        subprocess.run(["bash", str(SANDBOX / "make_ca.sh"), str(work / "certs")], check=True,
                       stdout=subprocess.DEVNULL)
        context = ssl.create_default_context(cafile=str(work / "certs" / "ca.pem"))
        counts = {"done": 0, "failed": 0}
        errors = {}
        lock = threading.Lock()
        next_one = iter(range(connections))
        peak = [0]

        def client():
            for _ in iter(lambda: next(next_one, None), None):
                try:
                    with socket.create_connection((ADDRESS, 443), timeout=10) as raw:
                        with context.wrap_socket(raw, server_hostname="github.com"):
                            pass
                    outcome = "done"
                except OSError as error:
                    outcome = "failed"
                    with lock:
                        errors[str(error)] = errors.get(str(error), 0) + 1
                with lock:
                    counts[outcome] += 1

        with world.World(work / "world", work / "certs", addresses={ADDRESS: "serve"}) as w:
            started = time.monotonic()
            pool = [threading.Thread(target=client) for _ in range(threads)]
            for thread in pool:
                thread.start()
            while any(thread.is_alive() for thread in pool):
                peak[0] = max(peak[0], len(os.listdir("/proc/self/fd")))
                pool[0].join(0.5)
            for thread in pool:
                thread.join()
            took = time.monotonic() - started
            # The world still serves once the loop has ended.
            with socket.create_connection((ADDRESS, 443), timeout=10) as raw:
                with context.wrap_socket(raw, server_hostname="github.com") as tls:
                    last = tls.version()
            print("%d connections in %.0f s with %d threads: %d handshakes done, %d failed %s; "
                  "the world said it could not accept %d times %s; at most %d descriptors open "
                  "(limit %d); one more handshake after the loop: %s"
                  % (connections, took, threads, counts["done"], counts["failed"], errors,
                     len(w.accept_failures()), w.accept_failures()[:3], peak[0],
                     os.sysconf("SC_OPEN_MAX"), last))
        return 0 if counts["failed"] == 0 and not w.accept_failures() else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--connections", type=int, default=25000)
    parser.add_argument("--threads", type=int, default=16)
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if not args.inside:
        return subprocess.run(["bash", str(SANDBOX / "enter.sh"), "--net", "--limit", "3600",
                               "--", sys.executable, str(Path(__file__).resolve()),
                               "--connections", str(args.connections), "--threads",
                               str(args.threads), "--inside"]).returncode
    return run(args.connections, args.threads)


if __name__ == "__main__":
    sys.exit(main())
