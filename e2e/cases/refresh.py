"""The re-proof, /refresh, which every automatic run starts with: with every pin of the block
sound it writes nothing and downloads nothing, in about one handshake per pin and one DNS
round; with github.com's pin gone it runs the full update, whose new pin verifies."""

import os
import re
import time

from checks import (check, check_hosts, check_list_requests, check_nothing_started,
                    expect_flushes, log)
from cases.daily import read_record
from driver_steps import run_command
from facts import DNS_ADDRESS, LIST, LIST_ADDRESSES, MEASURED, SUCCESS_LINE, TEXT, appended

# /refresh's console line when the block stays as it is: the sentence, then what was measured.
UNCHANGED_LINE = re.escape(TEXT["kRefreshUnchangedMessage"]) + r"\r?" + MEASURED
# A modification time long past, so that a write of the file, even one that put back the same
# bytes, shows.
LONG_AGO = 1_600_000_000


def updated_hosts(sandbox):
    """Writes the hosts file as an update of list.txt leaves it, dated LONG_AGO; returns it."""
    hosts = appended(sandbox.read_hosts())
    sandbox.hosts_path.write_bytes(hosts)
    os.utime(sandbox.hosts_path, (LONG_AGO, LONG_AGO))
    return hosts


def case_refresh_unchanged(sandbox):
    """Every pin of the block verifies and DNS offers nothing faster: /refresh exits 0 and
    says the block stays, leaves the hosts file byte for byte with its modification time, makes
    no backup, asks no mirror for the list and starts no flush; it probes each pin once."""
    hosts = updated_hosts(sandbox)
    sandbox.serve(LIST)
    world = sandbox.world(addresses={address: "serve" for address in LIST_ADDRESSES.values()})
    step = run_command(sandbox, "/refresh", 0, UNCHANGED_LINE)
    check_hosts(sandbox, hosts, "after /refresh")
    check(int(sandbox.hosts_path.stat().st_mtime) == LONG_AGO,
          "/refresh touched the hosts file's modification time")
    check(sandbox.read_backup() is None, "/refresh made a backup")
    check_list_requests(sandbox.requests(), 0)
    check_nothing_started(sandbox)
    # The task's command leaves its record: re-proved and unchanged.
    record = read_record(sandbox)
    check(record is not None and record["end"] == "unchanged", "the record: %r" % record)
    handshakes = world.connections()
    pinned = sorted((name, address) for name, address in LIST_ADDRESSES.items())
    check(sorted((c["sni"], c["address"]) for c in handshakes) == pinned,
          "/refresh did not probe each pin once: %s" % handshakes)
    queries = world.queries()
    log("  /refresh: %d ms from start to end, %d handshakes, %d DNS queries" % (
        step["ms"], len(handshakes), len(queries)))
    # The same file updated, for comparison: the download, the proof, the write and the flush.
    started = time.monotonic()
    update = run_command(sandbox, "/update", 0, SUCCESS_LINE)
    log("  /update: %d ms from start to end (%.0f ms with the driver), %d requests of the list" % (
        update["ms"], (time.monotonic() - started) * 1000, len(sandbox.requests())))


def case_refresh_pin_gone(sandbox):
    """github.com's pin has stopped answering: /refresh runs the full update (one request of
    the list, the write, the flush), which pins DNS's verified address; /check then finds every
    pin sound."""
    hosts = updated_hosts(sandbox)
    sandbox.serve(LIST)
    addresses = {address: "serve" for address in LIST_ADDRESSES.values()}
    addresses[LIST_ADDRESSES["github.com"]] = "closed"
    addresses[DNS_ADDRESS] = "serve"
    sandbox.world(addresses=addresses, names={"github.com": [DNS_ADDRESS]})
    run_command(sandbox, "/refresh", 0, SUCCESS_LINE)
    check_list_requests(sandbox.requests(), 1)
    record = read_record(sandbox)
    check(record is not None and record["end"] == "updated", "the record: %r" % record)
    # The update merged the list into the block, github.com on DNS's address alone; what
    # stands before the block is as it was.
    written = sandbox.read_hosts()
    outside = hosts[:hosts.index(b"# GitHub Host Start")]
    check(written.startswith(outside), "/refresh changed what stands before the block")
    check(re.search(rb"\n20\.205\.243\.166 +github\.com\n", written) and
          LIST_ADDRESSES["github.com"].encode() not in written,
          "github.com is not on DNS's verified address alone: %r" % written[len(outside):])
    for name in ("raw.githubusercontent.com", "github.global.ssl.fastly.net"):
        check(re.search(rb"\n%s +%s\n" % (re.escape(LIST_ADDRESSES[name].encode()),
                                            re.escape(name.encode())), written),
              "%s lost its pin: %r" % (name, written[len(outside):]))
    expect_flushes(sandbox, 1)
    printed = sandbox.drive("run:/check")["run"]
    log("  /check after /refresh printed: %r" % printed["console"])
    check(printed["exit_code"] == 0, "/check exited with %d: %r" % (printed["exit_code"],
                                                                   printed["console"]))


CASES = {
    "refresh-unchanged": case_refresh_unchanged,
    "refresh-pin-gone": case_refresh_pin_gone,
}
