#!/usr/bin/env bash
# Usage: run_under_wine.sh bash wine_private_prefix.sh PROGRAM.exe [ARGS...]
# Runs a window test program under Wine in a private copy of the Wine prefix, set to the DPI in
# HOSTWICK_EXPECT_DPI (96 unless set). Wine reads its DPI from the prefix's registry, so only a
# prefix of its own can give one test another DPI. The copy gets the machine's CJK fonts, and
# the test runs in a Chinese locale (HOSTWICK_TEST_LOCALE, zh_CN.UTF-8 unless set) as the
# program's users do, so that texts are measured as they see them. The copy also marks the test's
# windows unmanaged: with no window manager on the display, Wine would wait two seconds for one
# each time a window is hidden or destroyed.
set -uo pipefail
dpi=${HOSTWICK_EXPECT_DPI:-96}
source_prefix=${WINEPREFIX:-$HOME/.wine}
work=""
cleanup() {
  # Ends only the Wine server of the private prefix, and with it anything left running there.
  [ -n "$work" ] || return 0
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
  work=""
}
trap cleanup EXIT
# Ended at its limit by run_under_wine.sh's timeout, the copy is still taken away.
trap 'exit 143' TERM

# One run in a fresh copy of the prefix. A whole run of a window test takes over ten seconds;
# one that fails within a few has created no window at all (twice in some thirty runs of the
# suite, every case failed at its first window within 2.5 s), which says nothing of the code
# under test: that run ends with 75, which testing/run_under_wine.sh, the one place a test is
# started once more, reads as a start that never reached the program.
work=$(mktemp -d "${TMPDIR:-/tmp}/hostwick-prefix.XXXXXX")
export WINEPREFIX="$work/prefix"
cp -a "$source_prefix" "$WINEPREFIX" || exit 1
# The server stays until cleanup ends it, so the test never meets it on its way out: started
# by the first wine below, it would end a few seconds after that one, and a test starting
# just then would find it gone. Nothing here waits for a server of the prefix to end: under
# load that wait now and then never returned.
wineserver -p </dev/null >/dev/null 2>&1 || true
# The Chinese glyphs a user's system draws, so that what the tests measure of a text is what
# the user sees (Wine's own fonts have none), held by that server.
bash "$(dirname "$0")/../scripts/lib/wine_cjk_fonts.sh" --in-running-server >/dev/null 2>&1 ||
  exit 1
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null ||
  exit 1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null ||
  exit 1
# The test connects to the server that holds these values; it need not have written them out.
begun=$(date +%s)
status=0
LC_ALL=${HOSTWICK_TEST_LOCALE:-zh_CN.UTF-8} wine "$@" || status=$?
took=$(( $(date +%s) - begun ))
if [ "$status" -ne 0 ] && [ "$took" -lt 5 ]; then
  echo "wine_private_prefix.sh: the test failed with $status within $took s, before any window" \
       "could be made" >&2
  exit 75
fi
exit "$status"
