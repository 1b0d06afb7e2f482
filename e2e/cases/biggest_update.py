"""The costs of the biggest update the grammar takes, end to end: 256 names, four address lines
each, every server sound after a delay as from a network abroad, DNS answering some names
through CNAME chains. The update writes every name, and holds the bounds on its threads, its
peak working set, its DNS queries and its time.

The program's threads and memory are read from the Linux side, from /proc of the wine process
that runs Hostwick.exe: a Windows process under Wine is one Linux process, each of its threads
one Linux thread. So the figures include Wine's own share of the process: its service threads
(which Toolhelp32 does not list, testing/sandbox/wine_facts.md), and in VmHWM, the peak of the
resident set, the pages of Wine's loader, its DLLs and the Linux libraries under them (GnuTLS
under Schannel among them), as GetProcessMemoryInfo's PeakWorkingSetSize under Wine reports the
same VmHWM. The process is looked at every few milliseconds: a thread that lives for less than
that may go unseen, and the program's threads live for a network exchange at least."""

import os
import socket
import threading
import time

from checks import check, log
from facts import SUCCESS_MESSAGE
from cases.starvation import block_of

# The bounds the update is held to.
MAX_THREADS = 16
MAX_PEAK_WORKING_SET_MB = 64
MAX_QUERIES_PER_NAME_PER_SERVER = 2
MAX_DNS_SERVERS = 3
# Generous: the probing step alone may take 3 s, and Wine's start of the program about half a
# second, on a machine shared with other work.
MAX_UPDATE_SECONDS = 30
SAMPLE_SECONDS = 0.002

# The names a GitHub page needs, which the test certificate names, then GitHub Pages names up
# to the grammar's 256.
PAGE_NAMES = ["github.com", "api.github.com", "github.githubassets.com",
              "avatars.githubusercontent.com", "raw.githubusercontent.com",
              "github.global.ssl.fastly.net", "gist.github.com", "codeload.github.com",
              "objects.githubusercontent.com", "collector.github.com"]
NAMES = PAGE_NAMES + ["p%05d.github.io" % i for i in range(256 - len(PAGE_NAMES))]
# The servers, shared among the names as GitHub's are: 160 IPv4 ones and 96 IPv6 ones.
IPV4 = ["185.199.%d.%d" % (108 + i // 80, 20 + i % 80) for i in range(160)]
IPV6 = ["2606:50c0:%x::%x" % (0x8000 + i // 48, 0x100 + i % 48) for i in range(96)]


def addresses_of(i):
    """Name i's four lines: three IPv4 addresses and one IPv6, or two of each for every third
    name, and for every fifth the IPv6 one first."""
    four = [IPV4[(i * 3) % len(IPV4)], IPV4[(i * 3 + 1) % len(IPV4)],
            IPV6[i % len(IPV6)] if i % 3 == 0 else IPV4[(i * 3 + 2) % len(IPV4)],
            IPV6[(i * 7 + 1) % len(IPV6)]]
    return four[3:] + four[:3] if i % 5 == 0 else four


# DNS: most names get their own list's first IPv4 and IPv6 addresses; every eighth name is an
# alias whose chain (of two links for every other one of them, else one) ends in an edge name
# whose addresses the list does not give.
EDGE_IPV4 = ["151.101.%d.%d" % (i // 16, 1 + i % 16) for i in range(32)]
EDGE_IPV6 = ["2a04:4e42:%x::%x" % (i // 16, 0x200 + i % 16) for i in range(32)]
ALIASED = range(4, len(NAMES), 8)


def edge_of(i):
    return "edge-%02d.fastly.example" % (i // 8)


def dns_world():
    names, aliases = {}, {}
    for i, name in enumerate(NAMES):
        if i in ALIASED:
            k = i // 8
            names[edge_of(i)] = [EDGE_IPV4[k], EDGE_IPV6[k]]
            if k % 2 == 0:
                aliases[name] = "cdn-%02d.github.map.example" % k
                aliases["cdn-%02d.github.map.example" % k] = edge_of(i)
            else:
                aliases[name] = edge_of(i)
        else:
            own = addresses_of(i)
            names[name] = [next(a for a in own if ":" not in a), next(a for a in own if ":" in a)]
    return names, aliases


def biggest_list():
    """The list as a publisher serves it: comments before its start marker, 1024 address lines
    aligned as the published ones are, a few with a comment of their own, then its trailing
    comments and one after its end marker."""
    lines = ["# The hosts of GitHub's names, updated every hour",
             "# Mirror: served by its publisher", "", "# GitHub Host Start", ""]
    for i, name in enumerate(NAMES):
        for k, address in enumerate(addresses_of(i)):
            lines.append("%-30s%s%s" % (address, name, " # backup" if k == 3 and i % 32 == 1
                                        else ""))
    lines += ["", "# Update time: 2027-01-04T08:00:00+08:00",
              "# Please Star: https://github.com/example/hosts", "# GitHub Host End",
              "# end of file"]
    return "\n".join(lines) + "\n"


def delay_ms(index):
    """A handshake's delay as from abroad: 20 to 215 ms, spread over the servers."""
    return 20 + (index * 37) % 196


class ProcessSampler:
    """Watches the Linux process that runs a Windows program of this case's namespaces, by the
    program's name in its command line: the most threads it ran, its VmHWM at the last look,
    and from when to when it was seen."""

    def __init__(self, program):
        self.program = program.lower()
        self.namespace = os.readlink("/proc/self/ns/mnt")
        self.pid = None
        self.threads_first = self.threads_peak = 0
        self.peak_kb = 0
        self.samples = 0
        self.first_seen = self.last_seen = None
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def stop(self):
        self._stop.set()
        if self._thread.is_alive():
            self._thread.join()

    def _find(self):
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                if os.readlink("/proc/%s/ns/mnt" % entry) != self.namespace:
                    continue
                with open("/proc/%s/cmdline" % entry, "rb") as f:
                    words = f.read().decode("utf-8", "replace").split("\0")
            except OSError:
                continue
            # Wine names the process by the program's Windows path, once its loader has started
            # it: the driver's own command line names the program too, but not first.
            if words[0].replace("\\", "/").rsplit("/", 1)[-1].lower() == self.program:
                return entry
        return None

    def _status(self):
        try:
            with open("/proc/%s/status" % self.pid) as f:
                fields = dict(line.split(":", 1) for line in f if ":" in line)
            return int(fields["Threads"]), int(fields["VmHWM"].split()[0])
        except (OSError, KeyError, ValueError):
            return None  # ended, or a zombie without its memory

    def _run(self):
        while not self._stop.is_set():
            if self.pid is None:
                self.pid = self._find()
            if self.pid is not None:
                status = self._status()
                if status is None and self.first_seen is not None:
                    return
                if status is not None:
                    now = time.monotonic()
                    self.first_seen = self.first_seen or now
                    self.last_seen = now
                    threads, peak_kb = status
                    self.threads_first = self.threads_first or threads
                    self.threads_peak = max(self.threads_peak, threads)
                    self.peak_kb = max(self.peak_kb, peak_kb)
                    self.samples += 1
            self._stop.wait(SAMPLE_SECONDS)


def settled_query_counts(world, seconds=5):
    """The world's query counts once its resolvers have logged all they were sent: the same in
    two looks 200 ms apart."""
    deadline = time.monotonic() + seconds
    counts = world.query_counts()
    while time.monotonic() < deadline:
        time.sleep(0.2)
        again = world.query_counts()
        if again == counts:
            break
        counts = again
    return counts


def case_biggest_update(sandbox):
    """/update of a list of 256 names, 1024 address lines: exit 0, every name written, the
    aliased names' DNS addresses followed through their chains and probed; the program's
    process at most 16 threads and 64 MB of peak working set; one A and one AAAA query per list
    name at each of at most 3 servers, and none about any other name; the whole update within
    a generous bound."""
    sandbox.serve({"status": 200, "body": biggest_list()})
    servers = IPV4 + IPV6 + EDGE_IPV4 + EDGE_IPV6
    names, aliases = dns_world()
    world = sandbox.world(addresses={address: {"delay_ms": delay_ms(i)}
                                     for i, address in enumerate(servers)},
                          names=names, aliases=aliases,
                          # A thousand handshakes at once would hold one interpreter for
                          # seconds, and the queries and connections waiting behind them would
                          # time out in the program for the world's slowness, not its own.
                          processes=4)
    with ProcessSampler(sandbox.hostwick_exe.name) as sampler:
        started = time.monotonic()
        try:
            # Into a pipe, not the console: a table of 256 moved names would scroll the first
            # line out of the console's buffer. The pipe's 64 KB hold the longest the program
            # writes, a row a name.
            step = sandbox.drive("run-piped:/update", env={"LC_ALL": "zh_CN.UTF-8"})["run"]
        finally:
            took = time.monotonic() - started
            sampler.stop()
            queries = settled_query_counts(world)
            log("  the update: %.2f s from the driver's start to its end, the process seen for "
                "%s s (%d samples); threads %d at first, %d at most; VmHWM %.1f MB; %d DNS "
                "queries" % (took, "%.2f" % (sampler.last_seen - sampler.first_seen)
                             if sampler.samples else "no", sampler.samples,
                             sampler.threads_first, sampler.threads_peak,
                             sampler.peak_kb / 1024, sum(queries.values())))
    printed = bytes.fromhex(step["output_hex"]).decode("gbk", "replace").split("\r\n")
    log("  /update printed %d lines, first: %s" % (len(printed), printed[:2]))
    check(step["exit_code"] == 0 and step["windows"] == [] and
          printed[0] == SUCCESS_MESSAGE, "/update exited with %d, showed %s and printed %r" % (
              step["exit_code"], step["windows"], printed[:3]))
    check(sampler.samples > 0, "the Hostwick.exe process was never seen")
    peak_mb = sampler.peak_kb / 1024

    written = set()
    for line in block_of(sandbox.read_hosts()):
        written.update(line.split("#")[0].split()[1:])
    check(written == set(NAMES), "%d of %d names written; not: %s" % (
        len(written & set(NAMES)), len(NAMES), sorted(set(NAMES) - written)[:5]))
    # Probed, that is sent the name: whether the probe then verified within its limit depends
    # on the machine's load as much as on the program.
    probed = {(c["sni"], c["address"]) for c in world.connections()}
    unfollowed = [NAMES[i] for i in ALIASED
                  if (NAMES[i], EDGE_IPV4[i // 8]) not in probed
                  or (NAMES[i], EDGE_IPV6[i // 8]) not in probed]
    check(not unfollowed, "the CNAME chains' addresses of %d names were never probed, e.g. %s"
          % (len(unfollowed), unfollowed[:3]))
    verified = sum(c["handshake"] == "done" for c in world.connections())
    log("  %d of %d connections verified" % (verified, len(world.connections())))

    check(sampler.threads_peak <= MAX_THREADS, "the process ran %d threads at once, over %d"
          % (sampler.threads_peak, MAX_THREADS))
    check(peak_mb <= MAX_PEAK_WORKING_SET_MB, "the process's peak working set was %.1f MB, "
          "over %d MB" % (peak_mb, MAX_PEAK_WORKING_SET_MB))

    # Wine looks up the machine's own name as a process starts; the program asks about the
    # list's names alone.
    listed = set(NAMES) | {socket.gethostname().lower()}
    others = sorted({name for _, name, _ in queries} - listed)
    check(not others, "DNS was asked about names the list does not give: %s" % others[:5])
    per_name = {}
    for (server, name, _), count in queries.items():
        per_name[(server, name)] = per_name.get((server, name), 0) + count
    over = {key: count for key, count in per_name.items()
            if count > MAX_QUERIES_PER_NAME_PER_SERVER}
    check(not over, "%d (server, name) pairs got more than %d queries, e.g. %s" % (
        len(over), MAX_QUERIES_PER_NAME_PER_SERVER, sorted(over.items())[:3]))
    servers = sorted({server for server, _, _ in queries})
    check(len(servers) <= MAX_DNS_SERVERS, "DNS was asked at %s" % servers)
    unasked = sorted(set(NAMES) - {name for _, name, _ in queries})
    check(not unasked, "DNS was never asked about %d of the names, e.g. %s" % (
        len(unasked), unasked[:3]))
    repeated = sorted(key for key, count in queries.items() if count > 1)
    check(not repeated, "the same question was asked twice: %s" % repeated[:3])

    check(took <= MAX_UPDATE_SECONDS, "the update took %.1f s, over %d s" % (
        took, MAX_UPDATE_SECONDS))


CASES = {
    "proof-biggest-update": case_biggest_update,
}
