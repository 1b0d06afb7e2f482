"""Every case, by name: each module holds the cases of one concern, most of them rows of a
table driven by one function. CTest registers e2e_<name> for each name `run_case.py list`
prints, so names stay as they are."""

from cases import (biggest_update, command_line, daily, failures, hardening, network, proof,
                   refresh, starvation, system_menu, update)

GROUPS = (update, failures, hardening, daily, network, command_line, system_menu, proof,
          starvation, refresh, biggest_update)

# The order CTest registers and starts them in: the long proof cases first, so that under
# `ctest -j` they do not end the run alone.
ORDER = """
    proof-biggest-update proof-longest-real-shape proof-silent-lines-for-github proof-pin-survives-silent-lines
    proof-silent-names-then-refusing-line proof-dns-address proof-faster-address proof-wrong-certificate proof-page-names-dead
    proof-no-direct-connection check-command-line check-menu proof-every-pair
    proof-padded-list proof-huge-list window-answers-big-list first-update
    every-address-stalled close-during-stall endless-body two-quick-clicks second-update
    encodings missing-file launches no-end-marker read-only read-only-retry close-under-report planted-dll
    endless-headers-everywhere endless-headers-then-mirror planted-commands user-environment
    second-start start-after-close lock-squatter command-line-remove command-line-restore hostile-list
    preamble-list restore-without-backup command-line-404 command-line-usage
    command-line-encoding command-line-beside-window system-menu system-menu-nothing-to-do
    daily-menu daily-swapped-image daily-reparse-point daily-no-scheduler daily-command-line
    daily-record
    mirror-after-stall mirror-after-404 mirror-after-dropped-connections http-404 http-500
    no-markers untrusted-certificate no-server winhttp-missing winhttp-without-functions
    secur32-missing system-proxy system-proxy-pac refresh-unchanged refresh-pin-gone
""".split()


def _collect():
    found = {}
    for group in GROUPS:
        for name, case in group.CASES.items():
            assert name not in found, "two cases named %s" % name
            found[name] = case
    # A case left out of ORDER would never be registered; one in ORDER alone names nothing.
    assert sorted(found) == sorted(ORDER), "ORDER and the cases differ: %s" % sorted(
        set(found) ^ set(ORDER))
    return {name: found[name] for name in ORDER}


CASES = _collect()
