#!/usr/bin/env python3
"""The peer of probe_benchmark.exe: the same probes made the plainest native way, Python's
asyncio and ssl on Linux, every one at once in one event loop: TCP to port 443 of the address,
a TLS handshake that sends the name, the chain verified against CA for the name (OpenSSL
verifies inside the handshake, so here the time includes it). Prints one line per run in
probe_benchmark's words; the first run is cold: it makes the TLS context and loads the CA.

    probe_peer.py --ca CA.pem --runs 5 [--limit MS] github.com=140.82.120.1 api.github.com=140.82.120.2 ...
"""

import argparse
import asyncio
import resource
import ssl
import time

async def probe(context, host, address, limit, batch_begun, step):
    begun = time.monotonic()
    try:
        _, writer = await asyncio.wait_for(
            asyncio.open_connection(address, 443, ssl=context, server_hostname=host),
            limit)
    except (OSError, asyncio.TimeoutError, ssl.SSLError):
        return None
    took = time.monotonic() - begun
    writer.transport.abort()  # let the connection go, as the prober does
    return took, time.monotonic() - batch_begun <= step


async def batch(context, targets, limit, begun, step):
    return await asyncio.gather(*(probe(context, host, address, limit, begun, step)
                                  for host, address in targets))


def threads():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("Threads:"):
                return int(line.split()[1])
    return -1


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--ca", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--limit", type=int, default=2000,
                        help="each probe's limit in ms, as the probing step gives it")
    parser.add_argument("--step", type=int, default=3000,
                        help="the probing step's time in ms: the verified within it are counted")
    parser.add_argument("targets", nargs="+", help="HOST=ADDRESS")
    args = parser.parse_args()
    targets = [tuple(target.split("=", 1)) for target in args.targets]
    context = None
    for run in range(args.runs):
        begun = time.monotonic()
        if context is None:
            context = ssl.create_default_context(cafile=args.ca)
        found = asyncio.run(batch(context, targets, args.limit / 1000, begun, args.step / 1000))
        batch_ms = (time.monotonic() - begun) * 1000
        verified = [t for t, _ in filter(None, found)]
        in_step = sum(1 for one in found if one and one[1])
        slowest = max(verified, default=0) * 1000
        peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
        print("run %d (%s): %d addresses in %.0f ms; slowest verified handshake %.0f ms "
              "(ratio %.2f); %d verified, %d within the step's %d ms; threads %d; peak resident "
              "set %.1f MB"
              % (run + 1, "cold" if run == 0 else "warm", len(targets), batch_ms, slowest,
                 batch_ms / slowest if slowest else 0, len(verified), in_step, args.step,
                 threads(), peak),
              flush=True)


if __name__ == "__main__":
    main()
