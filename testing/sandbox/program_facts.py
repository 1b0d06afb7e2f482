#!/usr/bin/env python3
"""The program's own facts, read from the headers that define them, so that the tests and the
sandbox keep no copies that could drift from the program:

  failure_numbers()   platform/failure_numbers.h: {"kInvalidArgument": 0x20000001, ...}
  menu_ids()          app/system_menu_ids.h: {"kRestoreMenuId": 0x10, ...}
  list_addresses()    download/hosts_list_addresses.h: the list's URLs, in the program's order

Run as a program, it prints one of them for a shell script:

  program_facts.py list-hosts     the host names of the list's addresses, one a line
"""

import re
import sys
from pathlib import Path
from urllib.parse import urlsplit

SOURCE = Path(__file__).resolve().parents[2]


def _read(relative):
    return (SOURCE / relative).read_text(encoding="utf-8")


def _constants(relative, kind):
    found = {}
    for name, value in re.findall(
            r"^\s*(?:inline constexpr %s (\w+) = (0x[0-9A-Fa-f]+|[0-9]+);)" % kind,
            _read(relative), re.M):
        found[name] = int(value, 0)
    if not found:
        raise RuntimeError("no constants found in %s" % relative)
    return found


def failure_numbers():
    return _constants("platform/failure_numbers.h", "long")


def menu_ids():
    return _constants("app/system_menu_ids.h", "unsigned")


def list_addresses():
    """The addresses in HostsListAddresses, with HostsListUrl put in its place."""
    text = _read("download/hosts_list_addresses.h")
    first = re.search(r'HostsListUrl\s*=\s*L"([^"]+)"', text).group(1)
    table = re.search(r"HostsListAddresses\s*=\s*\{(.*?)\};", text, re.S).group(1)
    addresses = []
    for entry in re.findall(r'L"([^"]+)"|\b(HostsListUrl)\b', table):
        addresses.append(entry[0] or first)
    if not addresses:
        raise RuntimeError("no addresses found in download/hosts_list_addresses.h")
    return addresses


def list_hosts():
    return [urlsplit(address).hostname for address in list_addresses()]


def main(argv):
    if argv == ["list-hosts"]:
        print("\n".join(list_hosts()))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
