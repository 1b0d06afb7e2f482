#!/usr/bin/env bash
# Checks the shipped program's size: stripped and statically linked, at most 576 KB. (384 KB
# until the daily update: its Task Scheduler, installer, access checks and menu take about 56 KB,
# with their code built for size. 432 KB until the program's own HTTP client replaced WinINet,
# whose calls cannot be ended or bounded: HTTP/1.1 with chunked bodies, URLs and redirects, the
# system's proxy and PAC, Schannel's handshake and records and the certificate check take about
# 44 KB more than the WinINet calls did, built for size. 472 KB until the list's grammar with its
# address parser and table of GitHub's names, the proof that the daily copy is the running image,
# and the flush's own environment and the administrators-only lock came together with it: 480.5
# KB measured then. 488 KB until the proof of the addresses (DNS client and codec, prober,
# probing core, the check's window and texts, the runtime's threads), all of it built for size:
# wired into a tree of 486400 bytes it measured 567296, under a limit of 560 KB; merged with the
# failure report composed in Chinese from numbers and the texts that went with it (492032 bytes
# without the proof) it measured 579584 bytes, 566 KB. 568 KB until four changes came together:
# the program's own certificate checks (the wildcard and usage rules, the protocol's version),
# the hosts folder asked of the system and the bound on interim answers (584704 bytes on their
# own, the checks built for size); every (name, address) pair of the list proven and each line of
# a name re-pinned or left out, with Text1's bound (588288 bytes on its own); and every thread
# owned and joined with every wait ending on its stop's event rather than a poll (582656 bytes on
# its own); and the report that names the cause and its remedy, counts the addresses that failed
# alike and offers 重试, the success's measured line, the check's headers and summary and the
# daily copy's refusal in the report (585216 bytes on its own, after the English descriptions
# that nothing showed had gone). Together they measured 610304 bytes, 596 KB, under 600 KB; the
# icon stored as a PNG (49152 bytes less) and DecimalText in place of std::to_wstring, which took
# MinGW's wide printf along (23040 bytes less), brought that to 538112 bytes, 525.5 KB, under
# 528 KB. A failure's note, a fixed sentence for developers, in place of an English description
# composed at run time that nothing showed (the system's words looked up, paths, peers and
# counts joined) took 54784 bytes more away: 483328 bytes, 472 KB; 480768 once what that left unused
# had gone. 480 KB until the check's table became a list view with its buttons (重新检查, 一键更新,
# 复制 to the clipboard) in a window shared with the table of what an update changed, the
# update's list of moved names with its before → after line, the warnings' next steps and the
# label that grows to hold its lines (496640 bytes alone); the address prober ran a batch as one
# event loop, with its workers, its groups of sockets and its verdicts (497664 bytes alone); the
# window's own row of the features and the automatic runs' record came (their texts, the
# record's reader, its store in the machine's registry, the network's name through
# INetworkListManager: 502272 bytes alone); the re-proof, the network trigger and the proxy's
# note (489472 bytes alone); the proof's fair schedule with its one fan-out of work, the DNS
# response read once and the window's code in rooms. Together, with the certificate rules, the
# second start's wait and the delay-loaded DLLs bound again, they measured 585216 bytes.)
#
#   bench/check_size.sh build/windows/app/Hostwick.exe
#
# The program is stripped into a scratch copy, so the checked file is what would ship even if
# the build left symbols in. Fails above the limit. (That it needs no DLL beyond Windows' own
# is checked by app/check_exe.cmake.)
set -euo pipefail

exe="${1:?usage: check_size.sh PROGRAM.exe}"
limit=$((576 * 1024))
strip="${HOSTWICK_STRIP:-x86_64-w64-mingw32-strip}"

scratch="$(mktemp)"
trap 'rm -f "$scratch"' EXIT
cp "$exe" "$scratch"
"$strip" --strip-all "$scratch"

size=$(stat -c %s "$scratch")
awk -v name="$(basename "$exe")" -v size="$size" -v limit="$limit" 'BEGIN {
  printf "%s stripped: %d bytes (%.1f KB), limit %d bytes (%d KB), ratio %.2f\n",
         name, size, size / 1024, limit, limit / 1024, size / limit }'

if [ "$size" -gt "$limit" ]; then
  echo "Over the limit by $((size - limit)) bytes." >&2
  exit 1
fi
echo "Within the limit."
