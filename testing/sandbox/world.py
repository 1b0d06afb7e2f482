#!/usr/bin/env python3
"""A small internet inside a private network namespace: public addresses on its loopback
device, each with a TLS server of its own on port 443 (or on ports of a case's choosing) that
behaves as a case says, HTTP answers behind them, and DNS resolvers that answer each name as
the case says.

Only ever run inside a namespace that enter.sh --net made (start() refuses to run anywhere
else): it puts addresses on the loopback device and mounts over /etc/resolv.conf.

As a module (the end-to-end runner, or a test's own Python):

    world = World(work=WORK_DIR, certs=CERT_DIR,       # CERT_DIR made by make_ca.sh
                  addresses={
                      "140.82.112.3": "serve",                            # github.pem, at once
                      "20.205.243.166": {"delay_ms": 400},                # serve, 400 ms late
                      "140.82.112.4": {"certificate": "wrongname"},       # another name's
                      "20.205.243.168": "closed",                         # nothing listens
                      "140.82.113.3": "silent",                           # accepts, never answers
                      "140.82.114.3": "reset",                            # resets the ClientHello
                  },
                  names={"github.com": ["20.205.243.166", "2606:50c0:8000::154"]},
                  aliases={"www.github.com": "github.com"},  # a CNAME chain to a name
                  resolvers={"1.1.1.1": "silent"})
    with world:            # start() ... stop()
        ...run the program...
        world.connections("140.82.112.3")   # [{"address", "port", "sni", "handshake", ...}]
        world.queries()                     # [{"server", "name", "type", ...}, ...]
        world.query_counts()                # {(server, name, type): how many times}

As a program, for shell scripts: world.py serve DESCRIPTION.json --certs DIR --work DIR
[--ready-file FILE] starts the world of DESCRIPTION.json ({"addresses": ..., "names": ...,
"aliases": ..., "resolvers": ..., "system_resolver": ..., "routes": ..., "files": ...,
"environment": ..., "processes": ..., "dns": ...}, the keyword arguments above), writes FILE
once everything listens, and runs until SIGTERM/SIGINT. world.py environment DESCRIPTION.json
--world PATH --certs PATH prints the description's "environment" for the test program, each
NAME=VALUE ended by a NUL, with "{world}" and "{certs}" in a value replaced by the given paths
(the test program's names for WORK and CERT_DIR). world.py self-test runs the self-test in a
namespace of its own (exits 77 where namespaces are not allowed).

Addresses. Each key is an IPv4 or IPv6 address, which start() puts on the loopback device, for
its port 443; or ADDRESS:PORT ([ADDRESS]:PORT for IPv6) for another port, so that one address
(127.0.0.1, say) can have several servers. Each value is a behaviour name or an object
{"behaviour", "certificate", "delay_ms", "old_tls_only", "http", "log", "log_server_names",
"underway"}:
  serve    accepts, waits delay_ms, then completes a TLS handshake (TLS 1.2 and 1.3 offered:
           Wine's Schannel speaks 1.2 only; with "old_tls_only", TLS 1.0 and 1.1 alone, the
           protocols a client must no longer accept) with certificate CERTIFICATE.pem of
           CERT_DIR, sent with what else that file holds (the leaf alone, mostly): "github"
           (default, the test CA, the GitHub names), "wrongname" (other.example only),
           "expired" (2020 only), "stranger" (an untrusted CA's), "untrusted" (self-signed),
           "server" (the download's names, 127.0.0.1), "api" (api.github.com only), the chains
           and wildcards; see make_ca.sh; then, with "http", answers HTTP requests from the
           world's routes, else reads until the client goes
  http     accepts and answers HTTP requests from the world's routes, without TLS
  closed   nothing listens: a connection is refused
  silent   accepts and never answers, until the client goes or the world stops
  reset    accepts, reads the ClientHello, then resets the connection (what a network that
           filters by the name sent does)
  drop     a listener whose queue is full: the kernel drops each SYN, so connecting times out
"log": FILE appends each HTTP request to FILE (one of WORK when not absolute), one JSON object a
line (route_answers.py says how), and with "log_server_names" the name each TLS client sent, as
{"server_name": ...}, once its ClientHello has come and before the handshake answers it. With
"underway": FILE, a host that holds its clients makes WORK/FILE once it holds one: a silent host
once it accepted a connection, a dropping one once a socket of this namespace other than its own
is connecting to it; a test learns so that its client is under way.

Routes. "routes" maps a path to an answer, as route_answers.py says; a "body_file" not absolute
is one of WORK. A world's routes are those of all its HTTP servers: servers that answer one path
differently are worlds of their own, each with "dns": false. "files" names files the world
writes into WORK before it starts, for routes to send and tests to compare with: {"big.bin":
{"random_bytes": N}} is N bytes that are the same on every run.

The log of connections (also WORK/world-connections.jsonl) says at which address and port,
which name each client sent ("sni") and whether the handshake ended ("done", "failed: ...", or
"none" when the behaviour never starts one). A connection's socket is closed once it has been
served, so a world serves any number of connections one after another. When a listener cannot
accept (the process is out of file descriptors, say), the world says so on stderr and in
accept_failures() (also WORK/world-accept-failures.jsonl), once for each run of the same
failure, and goes on trying.

DNS. With "dns": false the world has neither resolvers nor a resolv.conf of its own, so that it
can serve beside another world that has them. Else `names` maps a name (any letter case) to the
addresses the resolvers answer for it: the IPv4 ones for type A, the IPv6 ones for AAAA, in the
given order, TTL 60. A name not in it gets NXDOMAIN; a type other than A and AAAA gets an empty
answer. `aliases` maps a name to the name its CNAME record gives, as a recursive resolver
answers: a name asked that is an alias gets the whole chain, one CNAME record a link (the first
owned by the asked name, the others by each target in turn), then the addresses of the chain's
last name, or NXDOMAIN when it has none. The resolvers listen on UDP port 53 of 223.5.5.5,
119.29.29.29, 1.1.1.1 and of SYSTEM_RESOLVER (default 192.168.53.1), which /etc/resolv.conf, as
Wine reads it, names as the only nameserver. `resolvers` maps any of those addresses to a
behaviour name or an object {"behaviour", "delay_ms", "names"}:
  answer   (default) answers after delay_ms, from its own address and port, with its own
           "names" when given, else the world's
  silent   never answers
  decoys   first answers three times with the decoy address 6.6.6.6 (A) or 2001:db8:dead::6
           (AAAA), from the right address but the wrong id, from another address (its last
           number plus one, also on the loopback device) and from the right address but port
           5353; then, 50 ms later, the real answer
Processes. With `processes` N, the servers run in processes of their own, the addresses spread
over N and the resolvers in one more, each logging to files of its own (WORK/world-*-K.jsonl),
which connections(), queries() and accept_failures() read: for a thousand handshakes at once,
which hold one interpreter for seconds.

Each query is logged (WORK/world-queries.jsonl): server, client, id, name, type; query_counts()
counts them by server, name (lower case) and type, which is what a bound on queries is held
against.
"""

import argparse
import errno
import ipaddress
import json
import os
import random
import signal
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import time
import warnings
from pathlib import Path

RESOLVERS = ("223.5.5.5", "119.29.29.29", "1.1.1.1")
SYSTEM_RESOLVER = "192.168.53.1"
DECOY_A = "6.6.6.6"
DECOY_AAAA = "2001:db8:dead::6"
TLS_BEHAVIOURS = ("serve", "http", "closed", "silent", "reset", "drop")
DNS_BEHAVIOURS = ("answer", "silent", "decoys")
TYPE_A, TYPE_CNAME, TYPE_AAAA = 1, 5, 28
# Linux's, which Python's socket module does not name.
SO_RCVBUFFORCE = 33
# The longest CNAME chain an answer gives: a loop of aliases ends there.
MAX_CHAIN = 8
HERE = Path(__file__).resolve().parent
TLS_FIELDS = ("behaviour", "certificate", "delay_ms", "old_tls_only", "http", "log",
              "log_server_names", "underway")

if str(HERE) not in sys.path:
    sys.path.insert(0, str(HERE))
import route_answers  # noqa: E402  (testing/sandbox/route_answers.py)


class WorldError(Exception):
    pass


def _in_private_namespaces():
    """Whether this process's network and mount namespaces are not those it was started from:
    an ancestor process lives in others (enter.sh makes no PID namespace, so its caller is
    one), and the network has no device but the loopback."""
    def namespaces(pid):
        return tuple(os.readlink("/proc/%s/ns/%s" % (pid, kind)) for kind in ("net", "mnt"))

    try:
        own = namespaces("self")
        links = subprocess.run(["ip", "-o", "link", "show"], capture_output=True, text=True,
                               check=True).stdout.splitlines()
        if [line.split(":")[1].strip() for line in links] != ["lo"]:
            return False
        pid = os.getppid()
        while pid > 1:
            theirs = namespaces(pid)
            if theirs[0] != own[0] and theirs[1] != own[1]:
                return True
            with open("/proc/%d/stat" % pid) as f:
                pid = int(f.read().rsplit(")", 1)[1].split()[1])
    except (OSError, ValueError, subprocess.CalledProcessError):
        pass
    return False


def _family(address):
    return socket.AF_INET6 if ipaddress.ip_address(address).version == 6 else socket.AF_INET


def _next_address(address):
    return str(ipaddress.ip_address(address) + 1)


def _address_and_port(key):
    """(address, port) of an addresses' key: ADDRESS, ADDRESS:PORT or [ADDRESS]:PORT."""
    address, port = key, "443"
    if key.startswith("["):
        address, _, port = key[1:].partition("]:")
    elif key.count(":") == 1:
        address, port = key.split(":")
    try:
        ipaddress.ip_address(address)
        number = int(port)
    except ValueError:
        raise WorldError("%s: neither ADDRESS, ADDRESS:PORT nor [ADDRESS]:PORT" % key) from None
    if not 0 < number < 65536:
        raise WorldError("%s: no port %s" % (key, port))
    return address, number


def _connecting_ports(address, port):
    """The local ports of this namespace's sockets in SYN-SENT to `address`, `port`."""
    family = _family(address)
    found = set()
    try:
        with open("/proc/net/tcp" if family == socket.AF_INET else "/proc/net/tcp6",
                  encoding="ascii") as f:
            next(f)
            for line in f:
                fields = line.split()
                local, remote, state = fields[1], fields[2], fields[3]
                remote_address, remote_port = remote.split(":")
                # The kernel writes each 32-bit word of the address in the host's byte order.
                words = [int(remote_address[i:i + 8], 16)
                         for i in range(0, len(remote_address), 8)]
                if state == "02" and int(remote_port, 16) == port and socket.inet_ntop(
                        family, struct.pack("=%dI" % len(words), *words)) == address:
                    found.add(int(local.split(":")[1], 16))
    except OSError:
        pass
    return found


def _mark(path):
    """Makes the file `path` whole in one step, once."""
    if not path.exists():
        partial = path.with_name(path.name + ".partial")
        partial.write_text("1\n")
        os.replace(partial, path)


def test_environment(environment, world, certs):
    """The test program's environment of a description's "environment", with "{world}" and
    "{certs}" in its values replaced by `world` and `certs`."""
    return {name: str(value).replace("{world}", world).replace("{certs}", certs)
            for name, value in (environment or {}).items()}


class _RouteServer:
    """What route_answers.Handler asks of its server: the routes and the log of requests."""

    def __init__(self, routes, log):
        self.routes = routes
        self.log = log
        self.log_lock = threading.Lock()


class _NoLog:
    def write(self, _text):
        pass

    def flush(self):
        pass


# ------------------------------------------------------------------------------------------
# DNS messages


def _read_name(message, offset):
    labels = []
    while True:
        length = message[offset]
        if length & 0xC0:
            raise ValueError("a compressed name in a question")
        offset += 1
        if length == 0:
            return ".".join(labels), offset
        labels.append(message[offset:offset + length].decode("ascii", "replace"))
        offset += length


def parse_query(message):
    """(id, name, type, the question's bytes) of a query with one question."""
    if len(message) < 12:
        raise ValueError("shorter than a header")
    query_id, _flags, questions = struct.unpack("!HHH", message[:6])
    if questions != 1:
        raise ValueError("%d questions" % questions)
    name, end = _read_name(message, 12)
    query_type, _class = struct.unpack("!HH", message[end:end + 4])
    return query_id, name, query_type, message[12:end + 4]


def _wire_name(name):
    return b"".join(bytes([len(label)]) + label.encode("ascii")
                    for label in name.rstrip(".").split(".") if label) + b"\0"


def build_answer(query_id, question, query_type, addresses, known, chain=()):
    """A response to the question: a CNAME record for each name of `chain` (the names the asked
    one leads to, in turn), then the records of `addresses` of the asked type owned by the last
    name, or NXDOMAIN when that name is not `known`."""
    family = {TYPE_A: socket.AF_INET, TYPE_AAAA: socket.AF_INET6}.get(query_type)
    # The asked name as a pointer to the question's, at offset 12.
    owner = struct.pack("!H", 0xC00C)
    records = b""
    count = 0
    for target in chain:
        data = _wire_name(target)
        records += owner + struct.pack("!HHIH", TYPE_CNAME, 1, 60, len(data)) + data
        owner = data
        count += 1
    for address in addresses if known and family else ():
        if _family(address) != family:
            continue
        data = socket.inet_pton(family, address)
        records += owner + struct.pack("!HHIH", query_type, 1, 60, len(data)) + data
        count += 1
    flags = 0x8180 | (0 if known else 3)  # response, recursion desired and available
    return struct.pack("!HHHHHH", query_id, flags, 1, count, 0, 0) + question + records


# ------------------------------------------------------------------------------------------


class World:
    def __init__(self, work, certs, addresses=None, names=None, resolvers=None,
                 system_resolver=SYSTEM_RESOLVER, routes=None, files=None, environment=None,
                 aliases=None, processes=0, shard="", dns=True):
        """`environment` is the test program's (see test_environment), not the world's."""
        if not dns and (names or resolvers or aliases):
            raise WorldError("a world without DNS has no names, aliases or resolvers")
        self.work = Path(work)
        self.certs = Path(certs)
        self.addresses = {key: self._tls_entry(key, value)
                          for key, value in (addresses or {}).items()}
        self.routes = {path: self._route(answer) for path, answer in (routes or {}).items()}
        self.files = {name: self._file(name, value) for name, value in (files or {}).items()}
        self.names = {name.lower().rstrip("."): list(values)
                      for name, values in (names or {}).items()}
        self.aliases = {name.lower().rstrip("."): target.lower().rstrip(".")
                        for name, target in (aliases or {}).items()}
        self.system_resolver = system_resolver if dns else None
        servers = list(RESOLVERS) + ([system_resolver] if system_resolver else []) if dns else []
        self.resolvers = {server: self._dns_entry(server, (resolvers or {}).get(server))
                          for server in servers}
        unknown = set(resolvers or {}) - set(servers)
        if unknown:
            raise WorldError("no resolver listens at %s" % ", ".join(sorted(unknown)))
        self._stop = threading.Event()
        self._threads = []
        self._sockets = []
        self._lock = threading.Lock()
        # The connections being served, and their threads: each leaves once it has been served.
        self._served = set()
        self._serving = set()
        self._connections = []
        self._queries = []
        self._accept_failures = []
        self._added = []
        self._mounted = None
        self._contexts = {}
        self._route_servers = {}
        self._logs = []
        self.processes = processes
        self.shard = shard  # a shard's own, in the names of its logs
        self._shards = []
        if processes and (self.routes or self.files):
            raise WorldError("a world of processes serves no routes or files")

    @staticmethod
    def _tls_entry(key, value):
        entry = {"behaviour": value} if isinstance(value, str) else dict(value or {})
        unknown = set(entry) - set(TLS_FIELDS)
        if unknown:
            raise WorldError("%s: no field %s" % (key, ", ".join(sorted(unknown))))
        entry.setdefault("behaviour", "serve")
        entry.setdefault("certificate", "github")
        entry.setdefault("delay_ms", 0)
        if entry["behaviour"] not in TLS_BEHAVIOURS:
            raise WorldError("%s: no behaviour %r" % (key, entry["behaviour"]))
        entry["address"], entry["port"] = _address_and_port(key)
        holds = entry["behaviour"] in ("silent", "drop")
        for field, allowed in (("http", entry["behaviour"] == "serve"),
                               ("old_tls_only", entry["behaviour"] == "serve"),
                               ("log_server_names", entry["behaviour"] == "serve"),
                               ("log", entry["behaviour"] in ("serve", "http")),
                               ("underway", holds)):
            if field in entry and not allowed:
                raise WorldError("%s: %s means nothing to a host that is %s" % (
                    key, field, entry["behaviour"]))
        return entry

    def _route(self, answer):
        answer = dict(answer)
        if "body_file" in answer:
            answer["body_file"] = str(self.work / answer["body_file"])
        return answer

    @staticmethod
    def _file(name, value):
        if Path(name).name != name or set(value) != {"random_bytes"}:
            raise WorldError("files: %s is not a name in WORK with {\"random_bytes\": N}" % name)
        return value

    @staticmethod
    def _dns_entry(server, value):
        entry = {"behaviour": value} if isinstance(value, str) else dict(value or {})
        entry.setdefault("behaviour", "answer")
        entry.setdefault("delay_ms", 0)
        if entry["behaviour"] not in DNS_BEHAVIOURS:
            raise WorldError("resolver %s: no behaviour %r" % (server, entry["behaviour"]))
        if "names" in entry:
            entry["names"] = {n.lower().rstrip("."): list(v) for n, v in entry["names"].items()}
        return entry

    # -- the logs

    def _logged(self, kind, held):
        """The entries of log `kind`: those this process holds, or with `processes`, what the
        shards' processes wrote, a line an entry; a line a shard is writing now is the last of
        its file and not yet whole."""
        if not self.processes:
            with self._lock:
                return [dict(entry) for entry in held]
        entries = []
        for path in sorted(self.work.glob("world-%s-*.jsonl" % kind)):
            for line in path.read_text(encoding="utf-8").splitlines():
                try:
                    entries.append(json.loads(line))
                except ValueError:
                    pass
        return entries

    def connections(self, address=None):
        """The TLS connections so far, of `address` or of all."""
        return [c for c in self._logged("connections", self._connections)
                if address in (None, c["address"])]

    def underway_file(self, key):
        """The file that the host of `key` makes once it holds a client."""
        return self.work / self.addresses[key]["underway"]

    def queries(self, server=None):
        """The DNS queries so far, to `server` or to any."""
        return [q for q in self._logged("queries", self._queries)
                if server in (None, q["server"])]

    def query_counts(self):
        """How many queries each server got for each name (lower case, no final dot) and type:
        {(server, name, type): count}."""
        counts = {}
        for q in self.queries():
            key = (q["server"], q["name"].lower().rstrip("."), q["type"])
            counts[key] = counts.get(key, 0) + 1
        return counts

    def accept_failures(self):
        """Each time a listener could not accept, once for each run of the same failure:
        {"address", "error", "at"}."""
        return self._logged("accept-failures", self._accept_failures)

    def open_connections(self):
        """How many accepted connections are not yet served and closed."""
        with self._lock:
            return len(self._served)

    def _log(self, kind, entry):
        with self._lock:
            (self._connections if kind == "connections" else self._queries).append(entry)
            with open(self.work / ("world-%s%s.jsonl" % (kind, self.shard)), "a",
                      encoding="utf-8") as f:
                f.write(json.dumps(entry) + "\n")

    # -- start and stop

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        """Puts the addresses on the loopback device, mounts the resolv.conf, and starts every
        server; returns once all of them listen."""
        if not _in_private_namespaces():
            raise WorldError("not inside a private network and mount namespace (enter.sh --net)")
        self.work.mkdir(parents=True, exist_ok=True)
        try:
            subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
            for name, value in self.files.items():
                # The same bytes on every run, so that a failure can be looked at again.
                (self.work / name).write_bytes(random.Random(name).randbytes(
                    value["random_bytes"]))
            needed = [entry["address"] for entry in self.addresses.values()]
            needed += list(self.resolvers)
            needed += [_next_address(s) for s, e in self.resolvers.items()
                       if e["behaviour"] == "decoys"]
            for address in dict.fromkeys(needed):
                self._add_address(address)
            if self.system_resolver:
                self._mount_resolv_conf()
            if self.processes:
                self._start_shards()
            else:
                self.serve_shard()
        except BaseException:
            self.stop()
            raise

    def serve_shard(self):
        """Starts the servers of this world's addresses and its resolvers, in this process."""
        for address, entry in self.addresses.items():
            self._start_tls(address, entry)
        for server, entry in self.resolvers.items():
            self._start_dns(server, entry)

    def serving_processes(self):
        """The processes of a world of `processes` that serve its addresses (not the one of its
        resolvers), for a caller that measures what they use; none for a world in this one."""
        return list(self._shards[:self.processes])

    def _start_shards(self):
        """The servers in processes of their own (what `processes` asks for): the addresses
        spread over that many, the resolvers in one more. A thousand handshakes at once hold one
        interpreter for seconds, which would keep queries waiting past a program's limit for
        DNS and connections waiting past its limit for a probe."""
        spread = list(self.addresses.items())
        # An entry as given: without the address and port its key says.
        spread = [(key, {field: value for field, value in entry.items()
                         if field not in ("address", "port")}) for key, entry in spread]
        shards = [{"addresses": dict(spread[k::self.processes]), "resolvers": {}}
                 for k in range(self.processes)]
        shards.append({"addresses": {}, "resolvers": self.resolvers, "names": self.names,
                      "aliases": self.aliases})
        readies = []
        for k, shard in enumerate(shards):
            description = self.work / ("world-shard-%d.json" % k)
            description.write_text(json.dumps(shard))
            ready = self.work / ("world-shard-%d.ready" % k)
            ready.unlink(missing_ok=True)
            readies.append(ready)
            self._shards.append(subprocess.Popen(
                [sys.executable, str(Path(__file__).resolve()), "shard", str(description),
                 "--certs", str(self.certs), "--work", str(self.work), "--ready-file",
                 str(ready), "--shard", "-%d" % k]))
        deadline = time.monotonic() + 30
        while not all(ready.exists() for ready in readies):
            if any(shard.poll() is not None for shard in self._shards) or \
                    time.monotonic() > deadline:
                raise WorldError("a shard of the world did not start")
            time.sleep(0.02)

    def stop(self):
        """Stops every server and takes back what start() changed."""
        self._stop.set()
        with self._lock:
            served = list(self._served)
            serving = list(self._serving)
        # Shut down first: that, unlike close, wakes a thread blocked in accept or recv. A
        # connection being served is only shut down; its own thread closes it.
        for s in self._sockets + served:
            ends = [lambda: s.shutdown(socket.SHUT_RDWR)]
            if s in self._sockets:
                ends.append(s.close)
            for end in ends:
                try:
                    end()
                except OSError:
                    pass
        for thread in self._threads + serving:
            thread.join(timeout=5)
        self._threads.clear()
        self._sockets.clear()
        for shard in self._shards:
            shard.terminate()
        for shard in self._shards:
            try:
                shard.wait(timeout=10)
            except subprocess.TimeoutExpired:
                shard.kill()
                shard.wait()
        self._shards.clear()
        if self._mounted:
            subprocess.run(["umount", self._mounted], check=False)
            self._mounted = None
        for address in self._added:
            subprocess.run(["ip", "addr", "del", self._with_prefix(address), "dev", "lo"],
                           check=False, stderr=subprocess.DEVNULL)
        self._added.clear()
        for log in self._logs:
            log.close()
        self._logs.clear()

    @staticmethod
    def _with_prefix(address):
        return address + ("/128" if _family(address) == socket.AF_INET6 else "/32")

    def _add_address(self, address):
        if _family(address) == socket.AF_INET6:
            subprocess.run(["sysctl", "-q", "-w", "net.ipv6.conf.lo.disable_ipv6=0"],
                           check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        command = ["ip", "addr", "add", self._with_prefix(address), "dev", "lo"]
        if _family(address) == socket.AF_INET6:
            command.append("nodad")
        run = subprocess.run(command, stderr=subprocess.PIPE, text=True)
        # Already there: the namespace's own, or another world's that serves beside this one.
        there = "File exists" in run.stderr or "already assigned" in run.stderr
        if run.returncode != 0 and not there:
            raise WorldError("could not put %s on lo: %s" % (address, run.stderr.strip()))
        if run.returncode == 0:
            self._added.append(address)

    def _mount_resolv_conf(self):
        conf = self.work / "resolv.conf"
        conf.write_text("nameserver %s\n" % self.system_resolver)
        # A link (to systemd's, say) is followed: the mount covers the file it names.
        target = os.path.realpath("/etc/resolv.conf")
        if not os.path.exists(target):
            raise WorldError("/etc/resolv.conf names %s, which does not exist" % target)
        subprocess.run(["mount", "--bind", str(conf), target], check=True)
        self._mounted = target

    def _thread(self, target, *args):
        thread = threading.Thread(target=target, args=args, daemon=True)
        thread.start()
        self._threads.append(thread)

    # -- TLS

    def _context(self, certificate, old_tls_only=False):
        if (certificate, old_tls_only) not in self._contexts:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            if old_tls_only:
                # OpenSSL 3 allows them only at security level 0.
                context.set_ciphers("DEFAULT:@SECLEVEL=0")
                with warnings.catch_warnings():
                    warnings.simplefilter("ignore", DeprecationWarning)  # as they should be
                    context.minimum_version = ssl.TLSVersion.TLSv1
                    context.maximum_version = ssl.TLSVersion.TLSv1_1
            else:
                context.minimum_version = ssl.TLSVersion.TLSv1_2
            context.load_cert_chain(self.certs / (certificate + ".pem"),
                                    self.certs / (certificate + ".key"))
            self._contexts[certificate, old_tls_only] = context
        return self._contexts[certificate, old_tls_only]

    def _route_server(self, key, entry):
        if key not in self._route_servers:
            log = _NoLog()
            if "log" in entry:
                log = open(self.work / entry["log"], "a", encoding="utf-8")
                self._logs.append(log)
            self._route_servers[key] = _RouteServer(self.routes, log)
        return self._route_servers[key]

    def _start_tls(self, key, entry):
        behaviour, address, port = entry["behaviour"], entry["address"], entry["port"]
        if behaviour == "closed":
            return
        if behaviour in ("serve", "http"):
            self._route_server(key, entry)
        listener = socket.socket(_family(address), socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind((address, port))
        self._sockets.append(listener)
        if behaviour == "drop":
            listener.listen(0)
            fillers = []
            # Two connections of its own fill the queue of a listener that never accepts.
            for _ in range(2):
                filler = socket.socket(_family(address), socket.SOCK_STREAM)
                filler.setblocking(False)
                try:
                    filler.connect((address, port))
                except BlockingIOError:
                    pass
                self._sockets.append(filler)
                fillers.append(filler)
            if "underway" in entry:
                self._thread(self._watch_connecting, key, entry,
                             {filler.getsockname()[1] for filler in fillers})
            return
        listener.listen(64)
        context = None
        if behaviour == "serve":
            context = self._context(entry["certificate"], bool(entry.get("old_tls_only")))
        self._thread(self._accept, listener, key, entry, context)

    def _watch_connecting(self, key, entry, fillers):
        """Makes the underway file of the dropping host of `key` once a client other than its
        own `fillers` (their ports) is connecting to it."""
        while not self._stop.wait(0.05):
            if _connecting_ports(entry["address"], entry["port"]) - fillers:
                _mark(self.underway_file(key))
                return

    # The failures of accept that pass: the process or the system is out of descriptors or
    # memory for now, or the connection went before it was accepted.
    PASSING_ACCEPT_FAILURES = (errno.EMFILE, errno.ENFILE, errno.ENOBUFS, errno.ENOMEM,
                               errno.ECONNABORTED)

    def _accept(self, listener, key, entry, context):
        address = entry["address"]
        failing = None
        while not self._stop.is_set():
            try:
                connection, peer = listener.accept()
            except OSError as error:
                if self._stop.is_set():
                    return
                if error.errno != failing:
                    self._cannot_accept(address, error)
                failing = error.errno
                if error.errno not in self.PASSING_ACCEPT_FAILURES:
                    return
                # The connection waits in the listener's queue; a descriptor may come free.
                self._stop.wait(0.05)
                continue
            failing = None
            thread = threading.Thread(target=self._handle, daemon=True,
                                      args=(connection, peer, key, entry, context))
            with self._lock:
                self._served.add(connection)
                self._serving.add(thread)
            thread.start()

    def _cannot_accept(self, address, error):
        sys.stderr.write("world: the listener on %s cannot accept: %s%s\n" % (
            address, error, "" if error.errno in self.PASSING_ACCEPT_FAILURES
            else "; it stops accepting"))
        sys.stderr.flush()
        entry = {"address": address, "error": str(error), "at": time.time()}
        with self._lock:
            self._accept_failures.append(entry)
            # Out of descriptors, the log file may not open either: stderr and the list say it.
            try:
                with open(self.work / ("world-accept-failures%s.jsonl" % self.shard), "a",
                          encoding="utf-8") as f:
                    f.write(json.dumps(entry) + "\n")
            except OSError:
                pass

    def _answer_http(self, stream, peer, key):
        """Answers the HTTP requests on `stream` from the routes, until the client goes."""
        try:
            route_answers.Handler(stream, peer, self._route_servers[key])
        except (OSError, ValueError):  # the client went, or the world stopped and its log closed
            pass

    def _handle(self, connection, peer, key, entry, context):
        record = {"address": entry["address"], "client": peer[0], "behaviour": entry["behaviour"],
                  "sni": None, "handshake": "none", "at": time.time(), "port": entry["port"]}
        # What holds the connection's descriptor: the TLS socket once the handshake takes it.
        holder = connection
        try:
            if entry["behaviour"] == "silent":
                if "underway" in entry:
                    _mark(self.underway_file(key))
                # What arrives is taken and never answered, until the client goes.
                connection.settimeout(0.2)
                while not self._stop.is_set():
                    try:
                        if not connection.recv(1 << 16):
                            break
                    except socket.timeout:
                        pass
            elif entry["behaviour"] == "http":
                connection.settimeout(10)
                self._answer_http(connection, peer, key)
            elif entry["behaviour"] == "reset":
                connection.settimeout(5)
                hello = connection.recv(1 << 16)
                record["sni"] = _sni_of_client_hello(hello)
                # Linger 0: close sends a reset, not a FIN.
                connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                      struct.pack("ii", 1, 0))
            else:
                self._stop.wait(entry["delay_ms"] / 1000)
                connection.settimeout(10)
                # The name the client sent, read from its ClientHello before the handshake
                # takes it: a context's SNI callback would not say which connection it served.
                hello = connection.recv(1 << 16, socket.MSG_PEEK)
                record["sni"] = _sni_of_client_hello(hello)
                if entry.get("log_server_names"):
                    server = self._route_servers[key]
                    with server.log_lock:
                        server.log.write(json.dumps({"server_name": record["sni"]}) + "\n")
                        server.log.flush()
                tls = context.wrap_socket(connection, server_side=True,
                                          do_handshake_on_connect=False)
                holder = tls
                with self._lock:
                    self._served.discard(connection)
                    self._served.add(tls)
                if self._stop.is_set():
                    return
                try:
                    tls.do_handshake()
                    record["handshake"] = "done"
                    if entry.get("http"):
                        self._answer_http(tls, peer, key)
                    else:
                        while not self._stop.is_set() and tls.recv(1 << 16):
                            pass
                except (ssl.SSLError, OSError) as error:
                    if record["handshake"] != "done":
                        record["handshake"] = "failed: %s" % error
        except OSError:
            pass
        finally:
            # Closed before it is logged: out of descriptors, the log's file takes the one the
            # connection gave back, and a record that still cannot be written must not leave
            # the connection open for ever.
            try:
                holder.close()
            except OSError:
                pass
            try:
                self._log("connections", record)
            except OSError as error:
                sys.stderr.write("world: a connection's record was kept but not written: %s\n"
                                 % error)
            with self._lock:
                self._served.discard(holder)
                self._serving.discard(threading.current_thread())

    # -- DNS

    # What a resolver's socket holds before the kernel drops queries: a list of 256 names asks
    # each server 512 at once, which the default (about 200 KB, some 300 datagrams) would not
    # hold while the world's threads are busy with the handshakes.
    DNS_RECEIVE_BUFFER = 8 << 20

    def _start_dns(self, server, entry):
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            # Past net.core.rmem_max, which the namespace's root may do.
            sock.setsockopt(socket.SOL_SOCKET, SO_RCVBUFFORCE, self.DNS_RECEIVE_BUFFER)
        except OSError:
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, self.DNS_RECEIVE_BUFFER)
        sock.bind((server, 53))
        self._sockets.append(sock)
        decoys = []
        if entry["behaviour"] == "decoys":
            for source in ((_next_address(server), 53), (server, 5353)):
                decoy = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                decoy.bind(source)
                self._sockets.append(decoy)
                decoys.append(decoy)
        self._thread(self._serve_dns, sock, server, entry, decoys)

    def _serve_dns(self, sock, server, entry, decoys):
        names = entry.get("names", self.names)
        while not self._stop.is_set():
            try:
                message, client = sock.recvfrom(4096)
            except OSError:
                return
            try:
                query_id, name, query_type, question = parse_query(message)
            except (ValueError, IndexError, struct.error):
                continue
            key = name.lower().rstrip(".")
            chain = []
            while key in self.aliases and len(chain) < MAX_CHAIN:
                key = self.aliases[key]
                chain.append(key)
            self._log("queries", {"server": server, "client": list(client), "id": query_id,
                                  "name": name, "type": query_type, "at": time.time()})
            behaviour = entry["behaviour"]
            if behaviour == "silent":
                continue
            answer = build_answer(query_id, question, query_type, names.get(key, []),
                                  key in names, chain)
            if behaviour == "decoys":
                fake = build_answer(query_id, question, query_type, [DECOY_A, DECOY_AAAA], True)
                wrong_id = struct.pack("!H", query_id ^ 0x5A5A) + fake[2:]
                try:
                    sock.sendto(wrong_id, client)
                    for decoy in decoys:
                        decoy.sendto(fake, client)
                except OSError:
                    pass
                self._stop.wait(0.05)
            delay = entry["delay_ms"] / 1000
            if delay:
                self._stop.wait(delay)
            try:
                sock.sendto(answer, client)
            except OSError:
                return


def _sni_of_client_hello(data):
    """The server name of a TLS ClientHello record, or None."""
    try:
        if len(data) < 43 or data[0] != 22 or data[5] != 1:
            return None
        offset = 9 + 2 + 32  # record and handshake headers, version, random
        offset += 1 + data[offset]  # session id
        offset += 2 + struct.unpack("!H", data[offset:offset + 2])[0]  # cipher suites
        offset += 1 + data[offset]  # compression methods
        end = offset + 2 + struct.unpack("!H", data[offset:offset + 2])[0]
        offset += 2
        while offset + 4 <= end:
            kind, length = struct.unpack("!HH", data[offset:offset + 4])
            offset += 4
            if kind == 0:  # server_name: list length, type 0, name length, name
                name_length = struct.unpack("!H", data[offset + 3:offset + 5])[0]
                return data[offset + 5:offset + 5 + name_length].decode("ascii", "replace")
            offset += length
    except (IndexError, struct.error):
        pass
    return None


# ------------------------------------------------------------------------------------------
# The program


def serve(args):
    with open(args.description, encoding="utf-8") as f:
        description = json.load(f)
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    with World(args.work, args.certs, **description):
        if args.ready_file:
            partial = args.ready_file + ".partial"
            Path(partial).write_text("ready\n")
            os.replace(partial, args.ready_file)
        print("READY", flush=True)
        stop.wait(args.lifetime)
    return 0


def environment(args):
    with open(args.description, encoding="utf-8") as f:
        description = json.load(f)
    for name, value in test_environment(description.get("environment"), args.world,
                                        args.certs).items():
        sys.stdout.write("%s=%s\0" % (name, value))
    return 0


def serve_shard(args):
    """One shard of a world of `processes`, on the addresses and in the namespaces its caller
    set up, until SIGTERM."""
    with open(args.description, encoding="utf-8") as f:
        description = json.load(f)
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    # Its resolvers are the caller's, the system resolver among them, or none.
    resolvers = description.pop("resolvers")
    world = World(args.work, args.certs, system_resolver=None, shard=args.shard, **description)
    world.resolvers = resolvers
    try:
        world.serve_shard()
        partial = args.ready_file + ".partial"
        Path(partial).write_text("ready\n")
        os.replace(partial, args.ready_file)
        stop.wait()
    finally:
        world.stop()
    return 0


def self_test(args):
    """Checks each behaviour with Python's own clients; run inside enter.sh --net."""
    import http.client
    import unittest

    class WorldTest(unittest.TestCase):
        PROCESSES = 0

        @classmethod
        def setUpClass(cls):
            cls.temp = tempfile.TemporaryDirectory()
            work = Path(cls.temp.name)
            subprocess.run(["bash", str(HERE / "make_ca.sh"), str(work / "certs")], check=True)
            cls.certs = work / "certs"
            cls.world = World(work / "world", cls.certs, addresses={
                "140.82.112.3": "serve",
                "20.205.243.166": {"delay_ms": 300},
                "140.82.112.4": {"certificate": "wrongname"},
                "20.205.243.168": "closed",
                "140.82.113.3": "silent",
                "140.82.114.3": "reset",
                "140.82.115.3": "drop",
                "2606:50c0:8000::154": "serve",
                "127.0.0.1:8443": {"certificate": "server", "http": True, "log": "https.jsonl",
                                   "log_server_names": True},
                "127.0.0.1:8080": {"behaviour": "http", "log": "http.jsonl"},
                "127.0.0.1:8444": {"certificate": "server", "old_tls_only": True},
                "127.0.0.1:8445": {"behaviour": "silent", "underway": "silent.underway"},
                "127.0.0.1:8446": {"behaviour": "drop", "underway": "drop.underway"},
            }, names={"GitHub.com": ["140.82.112.3", "2606:50c0:8000::154", "20.205.243.166"]},
                aliases={"www.github.com": "edge.example", "Edge.Example": "github.com",
                         "loop.example": "loop.example", "dangling.example": "nowhere.example"},
                resolvers={"1.1.1.1": "silent", "119.29.29.29": "decoys",
                           "223.5.5.5": {"names": {"github.com": ["20.205.243.168"]}}},
                routes={"/list": {"status": 200, "body": "# GitHub Host Start"},
                        "/big": {"status": 200, "body_file": "big.bin", "chunked": True,
                                 "chunk_size": 7000}} if not cls.PROCESSES else None,
                files={"big.bin": {"random_bytes": 100000}} if not cls.PROCESSES else None,
                processes=cls.PROCESSES)
            cls.world.start()
            # A world of its own beside the first, which holds the resolvers' ports: its one
            # path answers otherwise, and its log lies outside its WORK.
            cls.side_log = work / "side.jsonl"
            cls.side = World(work / "side", cls.certs, dns=False, addresses={
                "127.0.0.1:8447": {"certificate": "server", "http": True,
                                   "log": str(cls.side_log)}},
                routes={"/list": {"status": 203, "body": "side", "headers": {"X-Side": "1"}}})
            cls.side.start()

        @classmethod
        def tearDownClass(cls):
            cls.side.stop()
            cls.world.stop()
            cls.temp.cleanup()

        def handshake(self, address, name="github.com", timeout=3):
            context = ssl.create_default_context(cafile=str(self.certs / "ca.pem"))
            started = time.monotonic()
            with socket.create_connection((address, 443), timeout=timeout) as raw:
                with context.wrap_socket(raw, server_hostname=name) as tls:
                    return tls.version(), time.monotonic() - started

        def test_serve_sends_a_certificate_for_the_name_and_logs_it(self):
            version, _ = self.handshake("140.82.112.3", "api.github.com")
            self.assertIn(version, ("TLSv1.2", "TLSv1.3"))
            self.handshake("2606:50c0:8000::154")
            deadline = time.monotonic() + 3
            while time.monotonic() < deadline and not self.world.connections("140.82.112.3"):
                time.sleep(0.05)
            [record] = [c for c in self.world.connections("140.82.112.3")
                        if c["sni"] == "api.github.com"]
            self.assertEqual(record["handshake"], "done")

        def test_tls_1_2_alone_is_served(self):
            context = ssl.create_default_context(cafile=str(self.certs / "ca.pem"))
            context.maximum_version = ssl.TLSVersion.TLSv1_2
            with socket.create_connection(("140.82.112.3", 443), timeout=3) as raw:
                with context.wrap_socket(raw, server_hostname="github.com") as tls:
                    self.assertEqual(tls.version(), "TLSv1.2")

        def test_delay_holds_the_handshake_back(self):
            _, took = self.handshake("20.205.243.166")
            self.assertGreaterEqual(took, 0.3)

        def test_other_name_fails_the_name_check(self):
            with self.assertRaises(ssl.SSLCertVerificationError) as caught:
                self.handshake("140.82.112.4")
            self.assertIn("mismatch", str(caught.exception))

        def test_closed_refuses(self):
            with self.assertRaises(ConnectionRefusedError):
                self.handshake("20.205.243.168")

        def test_silent_never_answers(self):
            with self.assertRaises(socket.timeout):
                self.handshake("140.82.113.3", timeout=0.5)

        def test_drop_lets_connecting_time_out(self):
            with self.assertRaises(socket.timeout):
                socket.create_connection(("140.82.115.3", 443), timeout=0.5)

        def test_reset_resets_the_client_hello(self):
            with self.assertRaises(ConnectionResetError):
                self.handshake("140.82.114.3")

        def ask(self, server, name, query_type, query_id=0x1234, timeout=1, parse=None):
            question = _wire_name(name)
            query = struct.pack("!HHHHHH", query_id, 0x0100, 1, 0, 0, 0) + question + \
                struct.pack("!HH", query_type, 1)
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
                sock.settimeout(timeout)
                sock.sendto(query, (server, 53))
                answers = []
                while True:
                    try:
                        data, source = sock.recvfrom(4096)
                    except socket.timeout:
                        return answers
                    answers.append((source, (parse or _parse_answer)(data)))
                    if source == (server, 53) and data[:2] == query[:2]:
                        return answers

        def test_resolvers_answer_by_type_and_the_unknown_with_nxdomain(self):
            for server in (SYSTEM_RESOLVER, "223.5.5.5"):
                self.assertTrue(self.ask(server, "github.com", TYPE_A))
            [(_, a)] = self.ask(SYSTEM_RESOLVER, "github.com", TYPE_A)
            self.assertEqual(a, (0x1234, 0, ["140.82.112.3", "20.205.243.166"]))
            [(_, aaaa)] = self.ask(SYSTEM_RESOLVER, "GITHUB.COM", TYPE_AAAA)
            self.assertEqual(aaaa, (0x1234, 0, ["2606:50c0:8000::154"]))
            [(_, own)] = self.ask("223.5.5.5", "github.com", TYPE_A)
            self.assertEqual(own[2], ["20.205.243.168"])
            [(_, missing)] = self.ask(SYSTEM_RESOLVER, "nowhere.example", TYPE_A)
            self.assertEqual(missing, (0x1234, 3, []))
            self.assertEqual(self.ask("1.1.1.1", "github.com", TYPE_A, timeout=0.3), [])
            self.assertIn({"server": "1.1.1.1", "name": "github.com", "type": TYPE_A},
                          [{k: q[k] for k in ("server", "name", "type")}
                           for q in self.world.queries()])

        def test_aliases_answer_with_their_whole_cname_chain(self):
            www = [("www.github.com", TYPE_CNAME, "edge.example"),
                   ("edge.example", TYPE_CNAME, "github.com")]
            cases = [
                ("a chain of two, then the last name's A records", "www.github.com", TYPE_A, 0,
                 www + [("github.com", TYPE_A, "140.82.112.3"),
                        ("github.com", TYPE_A, "20.205.243.166")]),
                ("the same chain for AAAA, asked in other letter case", "WWW.GitHub.com",
                 TYPE_AAAA, 0, [("WWW.GitHub.com",) + www[0][1:], www[1],
                                ("github.com", TYPE_AAAA, "2606:50c0:8000::154")]),
                ("a chain to a name with no addresses ends in NXDOMAIN", "dangling.example",
                 TYPE_A, 3, [("dangling.example", TYPE_CNAME, "nowhere.example")]),
                ("a loop ends after the longest chain", "loop.example", TYPE_A, 3,
                 [("loop.example", TYPE_CNAME, "loop.example")] * MAX_CHAIN),
            ]
            for label, name, query_type, rcode, records in cases:
                with self.subTest(label):
                    [(_, answer)] = self.ask(SYSTEM_RESOLVER, name, query_type,
                                             parse=_answer_records)
                    self.assertEqual(answer, (0x1234, rcode, records))

        def test_query_counts_are_by_server_name_and_type(self):
            for name, query_type in (("Counted.Example", TYPE_A), ("COUNTED.example", TYPE_A),
                                     ("counted.example", TYPE_AAAA)):
                self.ask(SYSTEM_RESOLVER, name, query_type)
            self.ask("1.1.1.1", "counted.example", TYPE_A, timeout=0.3)  # logged, not answered
            counted = {key: n for key, n in self.world.query_counts().items()
                       if key[1] == "counted.example"}
            self.assertEqual(counted, {(SYSTEM_RESOLVER, "counted.example", TYPE_A): 2,
                                       (SYSTEM_RESOLVER, "counted.example", TYPE_AAAA): 1,
                                       ("1.1.1.1", "counted.example", TYPE_A): 1})

        def test_a_burst_of_queries_is_logged_whole(self):
            # Sent at once and read only after, as a program asking about 256 names at each
            # server does while the world is busy: none is dropped unseen.
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
                for i in range(2048):
                    sock.sendto(struct.pack("!HHHHHH", i, 0x0100, 1, 0, 0, 0) +
                                _wire_name("burst%d.example" % i) + struct.pack("!HH", TYPE_A, 1),
                                (SYSTEM_RESOLVER, 53))
            self.assertTrue(self.wait_until(lambda: sum(
                n for key, n in self.world.query_counts().items()
                if key[1].startswith("burst")) == 2048))

        def test_decoys_come_first_from_wrong_ids_addresses_and_ports(self):
            answers = self.ask("119.29.29.29", "github.com", TYPE_A)
            self.assertEqual(len(answers), 4)
            decoys, (source, real) = answers[:3], answers[3]
            self.assertEqual(sorted((s, m[0] == 0x1234) for s, m in decoys), sorted([
                (("119.29.29.29", 53), False), (("119.29.29.30", 53), True),
                (("119.29.29.29", 5353), True)]))
            self.assertTrue(all(m[2] == [DECOY_A] for _, m in decoys))
            self.assertEqual((source, real[2]),
                             (("119.29.29.29", 53), ["140.82.112.3", "20.205.243.166"]))

        def wait_until(self, condition, seconds=10):
            """Whether `condition()` holds within `seconds` (looked at every 20 ms)."""
            deadline = time.monotonic() + seconds
            while not condition():
                if time.monotonic() > deadline:
                    return False
                time.sleep(0.02)
            return True

        def test_a_served_connection_is_closed_so_any_number_can_follow(self):
            if self.PROCESSES:
                self.skipTest("the connections are served in the shards' processes")
            # Generous: on a loaded machine the earlier tests' clients may take seconds to go.
            self.assertTrue(self.wait_until(lambda: self.world.open_connections() == 0, 60))
            before = len(os.listdir("/proc/self/fd"))
            failures = len(self.world.accept_failures())
            for _ in range(200):
                self.handshake("140.82.112.3")
            self.assertTrue(self.wait_until(lambda: self.world.open_connections() == 0, 60),
                            "%d connections still open" % self.world.open_connections())
            # Waited for too: a record being written elsewhere in the process holds its file
            # for a moment.
            self.assertTrue(self.wait_until(
                lambda: len(os.listdir("/proc/self/fd")) <= before, 60),
                "%d descriptors open, %d before" % (len(os.listdir("/proc/self/fd")), before))
            self.assertEqual(len(self.world.accept_failures()), failures)

        def test_a_listener_out_of_descriptors_says_so_and_accepts_once_one_is_free(self):
            if self.PROCESSES:
                self.skipTest("this process's descriptors are not the listeners'")
            import resource
            context = ssl.create_default_context(cafile=str(self.certs / "ca.pem"))
            self.assertTrue(self.wait_until(lambda: self.world.open_connections() == 0))
            failures = len(self.world.accept_failures())
            # Every descriptor the limit allows taken but one, which the client's socket takes:
            # the accept finds none.
            limits = resource.getrlimit(resource.RLIMIT_NOFILE)
            resource.setrlimit(resource.RLIMIT_NOFILE,
                               (len(os.listdir("/proc/self/fd")) + 16, limits[1]))
            fillers = []
            try:
                while True:
                    try:
                        fillers.append(os.open(os.devnull, os.O_RDONLY))
                    except OSError:
                        break
                os.close(fillers.pop())
                raw = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                raw.settimeout(3)
                raw.connect(("140.82.112.3", 443))
                said = self.wait_until(lambda: len(self.world.accept_failures()) > failures)
            finally:
                resource.setrlimit(resource.RLIMIT_NOFILE, limits)
                for filler in fillers:
                    os.close(filler)
            with raw, context.wrap_socket(raw, server_hostname="github.com") as tls:
                self.assertIn(tls.version(), ("TLSv1.2", "TLSv1.3"))
            self.assertTrue(said, "the listener said nothing")
            failure = self.world.accept_failures()[failures]
            self.assertEqual(failure["address"], "140.82.112.3")
            self.assertIn("Too many open files", failure["error"])

        def http_connection(self, port, tls):
            """A connection to the world's 127.0.0.1:`port`, over TLS for "localhost"."""
            connection = http.client.HTTPConnection("localhost", port, timeout=3)
            connection.sock = socket.create_connection(("127.0.0.1", port), timeout=3)
            if tls:
                context = ssl.create_default_context(cafile=str(self.certs / "ca.pem"))
                connection.sock = context.wrap_socket(connection.sock,
                                                      server_hostname="localhost")
            return connection

        def test_routes_are_answered_with_and_without_tls_and_each_request_logged(self):
            if self.PROCESSES:
                self.skipTest("a world of processes serves no routes")
            big = (self.world.work / "big.bin").read_bytes()
            self.assertEqual(len(big), 100000)
            for port, tls, log in ((8443, True, "https.jsonl"), (8080, False, "http.jsonl")):
                with self.subTest(port=port):
                    connection = self.http_connection(port, tls)
                    for path, status, body in (("/list?rNum=%d" % port, 200,
                                                b"# GitHub Host Start"),
                                               ("/big", 200, big), ("/nowhere", 404, None)):
                        connection.request("GET", path)
                        answer = connection.getresponse()
                        got = answer.read()
                        self.assertEqual(answer.status, status, path)
                        if body is not None:
                            self.assertEqual(got, body, path)
                    connection.close()
                    requests = [json.loads(line) for line in
                                (self.world.work / log).read_text().splitlines()]
                    self.assertIn("/list?rNum=%d" % port,
                                  [r.get("path") for r in requests])
                    self.assertEqual({"server_name": "localhost"} in requests, tls)
            def served():
                return {(c["port"], c["sni"]) for c in self.world.connections("127.0.0.1")
                        if c["port"] in (8443, 8080)}
            self.assertTrue(self.wait_until(lambda: len(served()) == 2))
            self.assertEqual(served(), {(8443, "localhost"), (8080, None)})

        def test_a_world_without_dns_serves_its_own_routes_beside_another(self):
            connection = self.http_connection(8447, tls=True)
            connection.request("GET", "/list?side")
            answer = connection.getresponse()
            self.assertEqual((answer.status, answer.read(), answer.getheader("X-Side")),
                             (203, b"side", "1"))
            connection.close()
            self.assertEqual([json.loads(line)["path"] for line in
                              self.side_log.read_text().splitlines()], ["/list?side"])
            self.assertFalse((self.side.work / "resolv.conf").exists())
            self.assertEqual(self.side.queries(), [])
            # Stopped, it takes nothing of the other world's with it.
            self.side.stop()
            with self.assertRaises(ConnectionRefusedError):
                self.http_connection(8447, tls=True)
            self.assertTrue(self.ask(SYSTEM_RESOLVER, "github.com", TYPE_A))
            with open("/etc/resolv.conf") as f:
                self.assertEqual(f.read(), "nameserver %s\n" % SYSTEM_RESOLVER)

        def test_old_tls_only_refuses_tls_1_2_and_speaks_1_1(self):
            with self.assertRaises(ssl.SSLError):
                with socket.create_connection(("127.0.0.1", 8444), timeout=3) as raw:
                    ssl.create_default_context(cafile=str(self.certs / "ca.pem")).wrap_socket(
                        raw, server_hostname="localhost")
            context = ssl.create_default_context(cafile=str(self.certs / "ca.pem"))
            context.set_ciphers("DEFAULT:@SECLEVEL=0")
            with warnings.catch_warnings():
                warnings.simplefilter("ignore", DeprecationWarning)
                context.minimum_version = ssl.TLSVersion.TLSv1
            with socket.create_connection(("127.0.0.1", 8444), timeout=3) as raw:
                with context.wrap_socket(raw, server_hostname="localhost") as tls:
                    self.assertEqual(tls.version(), "TLSv1.1")

        def test_holding_hosts_say_once_they_hold_a_client(self):
            for port, underway in ((8445, "silent.underway"), (8446, "drop.underway")):
                with self.subTest(port=port):
                    marked = self.world.work / underway
                    # Not for the dropping host's own connections that fill its queue.
                    time.sleep(0.3)
                    self.assertFalse(marked.exists())
                    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as client:
                        client.setblocking(False)
                        client.connect_ex(("127.0.0.1", port))
                        self.assertTrue(self.wait_until(marked.exists, 3))
                        self.assertEqual(self.world.underway_file("127.0.0.1:%d" % port), marked)

        def test_descriptions_that_mean_nothing_are_refused(self):
            for description in ({"addresses": {"127.0.0.1:70000": "serve"}},
                                {"addresses": {"127.0.0.1:https": "serve"}},
                                {"addresses": {"[::1]": "serve"}},
                                {"addresses": {"140.82.112.3": {"certficate": "api"}}},
                                {"addresses": {"140.82.112.3": {"behaviour": "silent",
                                                                "http": True}}},
                                {"addresses": {"140.82.112.3": {"behaviour": "http",
                                                                "underway": "x"}}},
                                {"dns": False, "names": {"github.com": ["140.82.112.3"]}},
                                {"dns": False, "resolvers": {"1.1.1.1": "silent"}},
                                {"files": {"../big.bin": {"random_bytes": 1}}},
                                {"files": {"big.bin": {"bytes": 1}}}):
                with self.subTest(description=description):
                    with self.assertRaises(WorldError):
                        World(self.world.work, self.certs, **description)

        def test_the_environment_reaches_the_shell_with_the_test_programs_paths(self):
            description = self.world.work / "environment.json"
            description.write_text(json.dumps({"environment": {
                "HOSTWICK_TEST_LOG": "{world}/good.jsonl", "HOSTWICK_TEST_CA": "{certs}/ca.pem",
                "HOSTWICK_TEST_PORTS": "good=9443 bad=9444"}}))
            printed = subprocess.run(
                [sys.executable, str(Path(__file__).resolve()), "environment", str(description),
                 "--world", "Z:/w", "--certs", "Z:/c"],
                capture_output=True, text=True, check=True).stdout
            self.assertEqual(printed.split("\0"), [
                "HOSTWICK_TEST_LOG=Z:/w/good.jsonl", "HOSTWICK_TEST_CA=Z:/c/ca.pem",
                "HOSTWICK_TEST_PORTS=good=9443 bad=9444", ""])

        def test_resolv_conf_names_the_system_resolver(self):
            with open("/etc/resolv.conf") as f:
                self.assertEqual(f.read(), "nameserver %s\n" % SYSTEM_RESOLVER)

    class WorldInShardsTest(WorldTest):
        """The same world, its addresses in three processes and its resolvers in a fourth."""
        PROCESSES = 3

    suite = unittest.TestSuite(unittest.defaultTestLoader.loadTestsFromTestCase(case)
                               for case in (WorldTest, WorldInShardsTest))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


def _read_any_name(message, offset):
    """A name of a response, compression pointers followed, and the offset after it; for the
    self-test."""
    labels, end = [], None
    for _ in range(64):
        length = message[offset]
        if length & 0xC0 == 0xC0:
            end = offset + 2 if end is None else end
            offset = struct.unpack("!H", message[offset:offset + 2])[0] & 0x3FFF
            continue
        offset += 1
        if length == 0:
            return ".".join(labels), offset if end is None else end
        labels.append(message[offset:offset + length].decode("ascii", "replace"))
        offset += length
    raise ValueError("a compression loop")


def _answer_records(data):
    """(id, rcode, [(owner, type, address or CNAME target)]) of a response; for the self-test."""
    query_id, flags, questions, count = struct.unpack("!HHHH", data[:8])
    offset = 12
    for _ in range(questions):
        _, offset = _read_name(data, offset)
        offset += 4
    records = []
    for _ in range(count):
        owner, offset = _read_any_name(data, offset)
        kind, _, _, length = struct.unpack("!HHIH", data[offset:offset + 10])
        offset += 10
        if kind == TYPE_CNAME:
            value = _read_any_name(data, offset)[0]
        else:
            family = socket.AF_INET if kind == TYPE_A else socket.AF_INET6
            value = socket.inet_ntop(family, data[offset:offset + length])
        records.append((owner, kind, value))
        offset += length
    return query_id, flags & 0xF, records


def _parse_answer(data):
    """(id, rcode, addresses) of a response; for the self-test."""
    query_id, rcode, records = _answer_records(data)
    return query_id, rcode, [value for _, kind, value in records if kind != TYPE_CNAME]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    serving = commands.add_parser("serve")
    serving.add_argument("description")
    serving.add_argument("--certs", required=True)
    serving.add_argument("--work", required=True)
    serving.add_argument("--ready-file")
    serving.add_argument("--lifetime", type=float, default=300)
    telling = commands.add_parser("environment")
    telling.add_argument("description")
    telling.add_argument("--world", required=True)
    telling.add_argument("--certs", required=True)
    sharding = commands.add_parser("shard")  # a process of a world of `processes`
    sharding.add_argument("description")
    sharding.add_argument("--certs", required=True)
    sharding.add_argument("--work", required=True)
    sharding.add_argument("--ready-file", required=True)
    sharding.add_argument("--shard", required=True)
    testing = commands.add_parser("self-test")
    testing.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.command == "serve":
        return serve(args)
    if args.command == "environment":
        return environment(args)
    if args.command == "shard":
        return serve_shard(args)
    if not args.inside:
        return subprocess.run(["bash", str(HERE / "enter.sh"), "--net", "--",
                               sys.executable, str(Path(__file__).resolve()), "self-test",
                               "--inside"]).returncode
    return self_test(args)


if __name__ == "__main__":
    sys.exit(main())
