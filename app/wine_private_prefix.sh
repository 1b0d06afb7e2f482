#!/usr/bin/env bash
# Usage: wine_private_prefix.sh PROGRAM.exe [ARGS...]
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

# A whole run of a window test takes over ten seconds; one that fails within a few has created
# no window at all (twice in some thirty runs of the suite, every case failed at its first
# window within 2.5 s), which says nothing of the code under test. That run is said as such and
# made once more in a fresh copy of the prefix; any other failure stands.
for attempt in 1 2; do
  work=$(mktemp -d "${TMPDIR:-/tmp}/hostwick-prefix.XXXXXX")
  export WINEPREFIX="$work/prefix"
  cp -a "$source_prefix" "$WINEPREFIX" || exit 1
  # The Chinese glyphs a user's system draws, so that what the tests measure of a text is what
  # the user sees (Wine's own fonts have none). Before the server below: the script waits for
  # the prefix's server to end.
  bash "$(dirname "$0")/../scripts/lib/wine_cjk_fonts.sh" >/dev/null 2>&1 || exit 1
  # The server stays until cleanup ends it, so the test never meets it on its way out: started
  # by the first wine below, it would end a few seconds after that one, and a test starting
  # just then would find it gone.
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null ||
    exit 1
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null ||
    exit 1
  # The test connects to the server that holds these values; it need not have written them out.
  # Through the same wrapper as the other Windows tests, which bounds the test, checks the
  # display first and starts a test once more when wine died before the program ran.
  begun=$(date +%s)
  status=0
  LC_ALL=${HOSTWICK_TEST_LOCALE:-zh_CN.UTF-8} \
    bash "$(dirname "$0")/../testing/run_under_wine.sh" wine "$@" || status=$?
  took=$(( $(date +%s) - begun ))
  if [ "$status" -eq 0 ] || [ "$took" -ge 5 ] || [ "$attempt" -eq 2 ]; then
    exit "$status"
  fi
  echo "wine_private_prefix.sh: the test failed within $took s, before any window could be" \
       "made; running it once more in a fresh copy of the prefix" >&2
  cleanup
done
