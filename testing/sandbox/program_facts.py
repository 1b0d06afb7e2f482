#!/usr/bin/env python3
"""The program's own facts, read from the headers that define them, so that the tests and the
sandbox keep no copies that could drift from the program:

  failure_numbers()   platform/failure_list.h: {"kInvalidArgument": 0x20000001, ...}
  internet_errors()   net/internet_error_numbers.h: {"kInternetCannotConnect": 12029, ...}
  menu_ids()          app/system_menu_ids.h: {"kRestoreMenuId": 0x10, ...}
  list_addresses()    download/hosts_list_addresses.h: the list's URLs, in the program's order
  texts()             app/texts.h: {"kUsageText": "用法：...", ...}
  own_sentences()     app/texts.h: the report's sentence for each own number, by the number
                      (kNameSentence for the list's entry Name)
  address_reasons()   app/texts.h: the reason on an address's line for own numbers, by number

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


def _failure_list():
    """The entries of platform/failure_list.h: [(Name, number)], in the list's order."""
    entries = [(name, int(number, 0)) for name, number in re.findall(
        r"^HOSTWICK_FAILURE\((\w+), (0x[0-9A-Fa-f]+|[0-9]+)\)$", _read("platform/failure_list.h"),
        re.M)]
    if not entries:
        raise RuntimeError("no entries found in platform/failure_list.h")
    return entries


def failure_numbers():
    return {"k" + name: number for name, number in _failure_list()}


def internet_errors():
    return _constants("net/internet_error_numbers.h", "long")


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


# Adjacent wide literals: L"..." L"...". The texts are written in UTF-8 as themselves, with
# only \r, \n, \" and \\ escaped; a \u escape is still read, and any other one is refused
# (KeyError) rather than read wrongly.
_LITERALS = r'(?:L"(?:[^"\\]|\\.)*"\s*)+'
_ESCAPES = {"r": "\r", "n": "\n", '"': '"', "\\": "\\"}


def _wide(literals):
    """The text of adjacent L"..." literals, joined, their escapes resolved."""
    text = "".join(re.findall(r'L"((?:[^"\\]|\\.)*)"', literals))
    return re.sub(r"\\u([0-9A-Fa-f]{4})|\\(.)",
                  lambda m: chr(int(m.group(1), 16)) if m.group(1) else _ESCAPES[m.group(2)],
                  text)


def texts():
    found = {name: _wide(body) for name, body in re.findall(
        r"inline constexpr wchar_t (\w+)\[\] =\s*(%s);" % _LITERALS, _read("app/texts.h"))}
    if not found:
        raise RuntimeError("no texts found in app/texts.h")
    return found


def _table(name):
    body = re.search(r"%s\[\] = \{(.*?)\n\};" % name, _read("app/texts.h"), re.S).group(1)
    numbers = failure_numbers()
    return {numbers[key]: _wide(literals)
            for key, literals in re.findall(r"\{(k\w+),\s*(%s)\}" % _LITERALS, body)}


def own_sentences():
    found = texts()
    return {number: found["k%sSentence" % name] for name, number in _failure_list()
            if "k%sSentence" % name in found}


def address_reasons():
    return _table("kOwnAddressReasons")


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
