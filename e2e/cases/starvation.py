"""Lists that try to starve the proof, from a mirror's owner with DNS and the network honest:
however many lines a name has, the current block's pin and DNS's answer get their probes, no
line that was never probed is written; and a list in the longest shape published is taken,
every candidate of it probed and verified."""

import re

from checks import check, log
from driver_steps import run_command
from facts import DNS_ADDRESS, LIST, LIST_ADDRESSES, SUCCESS_LINE

START, END = "# GitHub Host Start\n", "# GitHub Host End\n"


def silent_addresses(count):
    """`count` addresses that accept and never answer."""
    return ["6.6.%d.%d" % (i // 200, i % 200 + 1) for i in range(count)]


def lines(name, addresses):
    return "".join("%s %s\n" % (address, name) for address in addresses)


def block_of(hosts):
    """The lines of the hosts file's block, without its markers."""
    text = hosts.decode("ascii", "replace").replace("\r\n", "\n")
    inside = text.split(START, 1)[1].split(END, 1)[0]
    return [line for line in inside.split("\n") if line and not line.startswith("#")]


def check_every_written_pair_probed(world, written):
    """No line that was never probed is written: each (address, name) pair of the block had a
    connection that sent the name to the address."""
    probed = {(c["address"], c["sni"]) for c in world.connections()}
    unprobed = [(line.split()[0], name) for line in written
                for name in line.split("#")[0].split()[1:]
                if (line.split()[0], name) not in probed]
    check(not unprobed, "%d written pairs were never probed, e.g. %s" % (len(unprobed),
                                                                       unprobed[:3]))


def silent_world(sandbox, silent, extra=None, names=None):
    addresses = {address: "silent" for address in silent}
    addresses.update({address: "serve" for address in LIST_ADDRESSES.values()})
    addresses[DNS_ADDRESS] = "serve"
    addresses.update(extra or {})
    return sandbox.world(addresses=addresses,
                         names={"github.com": [DNS_ADDRESS]} if names is None else names)


def case_silent_lines_for_github(sandbox):
    """256 lines give github.com addresses that never answer, and DNS offers a sound one:
    github.com is written on DNS's verified address alone, none of the 256 lines, exit 0."""
    silent = silent_addresses(256)
    sandbox.serve({"status": 200, "body": START + lines("github.com", silent) + END})
    world = silent_world(sandbox, silent)
    run_command(sandbox, "/update", 0, SUCCESS_LINE)
    written = block_of(sandbox.read_hosts())
    log("  written: %s" % written)
    check(written == ["%s github.com" % DNS_ADDRESS], "the block is %r" % written)
    check_every_written_pair_probed(world, written)
    check(any(c["sni"] == "github.com" for c in world.connections(DNS_ADDRESS)),
          "DNS's address was never probed")


def case_pin_survives_silent_lines(sandbox):
    """An update pins github.com to a verified address; a later list of 256 silent lines for it
    leaves that pin in place, though DNS offers another sound one (150 ms slower, so that it is
    never clearly faster: a verified pin gives way only to that), and /check still exits 0."""
    silent = silent_addresses(256)
    sandbox.serve(LIST)
    silent_world(sandbox, silent, {DNS_ADDRESS: {"delay_ms": 150}})
    run_command(sandbox, "/update", 0, SUCCESS_LINE)
    pinned = "%s github.com" % LIST_ADDRESSES["github.com"]
    pins = [re.sub(r" +", " ", line) for line in block_of(sandbox.read_hosts())
            if line.split()[1:2] == ["github.com"]]
    check(pins == [pinned], "the first update did not pin the list's address: %r" % pins)
    sandbox.stop_server()
    sandbox.serve({"status": 200, "body": START + lines("github.com", silent) + END})
    run_command(sandbox, "/update", 0, SUCCESS_LINE)
    written = block_of(sandbox.read_hosts())
    log("  written: %s" % written)
    check(written == [pinned], "the pin did not stay: %r" % written)
    printed = sandbox.drive("run:/check")["run"]
    check(printed["exit_code"] == 0, "/check exited with %d: %r" % (printed["exit_code"],
                                                                   printed["console"]))


OBJECTS_ADDRESS = "185.199.110.133"
CODELOAD_ADDRESS = "140.82.121.9"
REFUSING_ADDRESS = "6.7.8.9"
# Short, so that a line giving all 13 stays within the longest line the grammar keeps; the two
# that DNS answers for come last, as on the tester's list, behind 11 names' silent addresses.
SILENT_NAMES = ["s%02d.github.com" % i for i in range(11)] + [
    "objects.githubusercontent.com", "codeload.github.com"]


def case_silent_names_then_refusing_line(sandbox):
    """24 lines: the page names sound, 20 lines each giving the same 13 names a silent address
    (260 pairs, more than the old pool of 128 probes could try in the step), then one line
    giving objects.githubusercontent.com and codeload.github.com a server that refuses: both
    are written on DNS's verified addresses, and 6.7.8.9 never."""
    silent = silent_addresses(20)
    body = (START + "140.82.112.3 github.com\n185.199.108.133 raw.githubusercontent.com\n"
            "151.101.1.194 github.global.ssl.fastly.net\n" +
            "".join("%s %s\n" % (address, " ".join(SILENT_NAMES)) for address in silent) +
            "%s objects.githubusercontent.com codeload.github.com\n" % REFUSING_ADDRESS + END)
    check(body.count("\n") == 26, "the list is not 24 lines between its markers")
    sandbox.serve({"status": 200, "body": body})
    silent_world(sandbox, silent, {REFUSING_ADDRESS: "closed", OBJECTS_ADDRESS: "serve",
                                   CODELOAD_ADDRESS: "serve"},
                 {"objects.githubusercontent.com": [OBJECTS_ADDRESS],
                  "codeload.github.com": [CODELOAD_ADDRESS]})
    # The silent names are named on a line of their own after the success.
    run_command(sandbox, "/update", 0, SUCCESS_LINE + ".*")
    written = block_of(sandbox.read_hosts())
    log("  written: %s" % written)
    check("%s objects.githubusercontent.com" % OBJECTS_ADDRESS in written and
          "%s codeload.github.com" % CODELOAD_ADDRESS in written,
          "the two names are not on DNS's addresses: %r" % written)
    check(not any(line.startswith(REFUSING_ADDRESS) for line in written),
          "the refusing server was written: %r" % written)
    # The silent names had every candidate probed and none verified: each keeps the lines that
    # were probed (its share, six), never the 14 of its 20 that were not. A silent server
    # reads no name, so the world's log cannot say which it was sent: the count does.
    for name in SILENT_NAMES[:11]:
        kept = [line for line in written if name in line.split("#")[0].split()[1:]]
        check(len(kept) == 6, "%s is on %d lines, not the 6 probed: %r" % (name, len(kept), kept))


# The longest list published: 325 address lines for 142 names, 41 of them on three addresses
# and the rest on two, the addresses shared among names as GitHub's are.
LONG_NAMES = ["p%05d.github.io" % i for i in range(142)]
LONG_POOL = ["185.199.%d.%d" % (108 + i // 50, 100 + i % 50) for i in range(60)]


def longest_list():
    pairs = []
    for i, name in enumerate(LONG_NAMES):
        for k in range(3 if i < 41 else 2):
            pairs.append((LONG_POOL[(i * 3 + k) % len(LONG_POOL)], name))
    return pairs


def case_longest_real_shape(sandbox):
    """A list in the shape of the longest one published, every server honest: taken whole,
    every name's candidates probed, every name verified and written."""
    pairs = longest_list()
    check(len(pairs) == 325, "the list has %d lines" % len(pairs))
    sandbox.serve({"status": 200, "body": START + "".join(
        "%s %s\n" % pair for pair in pairs) + END})
    world = sandbox.world(addresses={address: "serve" for address in LONG_POOL})
    run_command(sandbox, "/update", 0, r".*")
    probed = {(c["sni"], c["address"]) for c in world.connections()
              if c.get("handshake") == "done"}
    missing = [pair for pair in pairs if (pair[1], pair[0]) not in probed]
    check(not missing, "%d of %d pairs were not proven, e.g. %s" % (
        len(missing), len(pairs), missing[:3]))
    written = block_of(sandbox.read_hosts())
    names = set()
    for line in written:
        names.update(line.split("#")[0].split()[1:])
    check(names == set(LONG_NAMES), "names not written: %s" % sorted(set(LONG_NAMES) - names)[:5])


CASES = {
    "proof-silent-lines-for-github": case_silent_lines_for_github,
    "proof-pin-survives-silent-lines": case_pin_survives_silent_lines,
    "proof-silent-names-then-refusing-line": case_silent_names_then_refusing_line,
    "proof-longest-real-shape": case_longest_real_shape,
}
