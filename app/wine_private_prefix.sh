#!/usr/bin/env bash
# Usage: wine_private_prefix.sh PROGRAM.exe [ARGS...]
# Runs a window test program under Wine in a private copy of the Wine prefix, set to the DPI in
# HOSTWICK_EXPECT_DPI (96 unless set). Wine reads its DPI from the prefix's registry, so only a
# prefix of its own can give one test another DPI. The copy also marks the test's
# windows unmanaged: with no window manager on the display, Wine would wait two seconds for one
# each time a window is hidden or destroyed.
set -euo pipefail
dpi=${HOSTWICK_EXPECT_DPI:-96}
source_prefix=${WINEPREFIX:-$HOME/.wine}
work=$(mktemp -d "${TMPDIR:-/tmp}/hostwick-prefix.XXXXXX")
export WINEPREFIX="$work/prefix"
cleanup() {
  # Ends only the Wine server of the private prefix, and with it anything left running there.
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
cp -a "$source_prefix" "$WINEPREFIX"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null
# The test connects to the server that holds these values; it need not have written them out.
# (Waiting for that server to end hung now and then under load, past the test's timeout.)
# Through the same wrapper as the other Windows tests, which bounds the test, checks the
# display first and starts a test once more when wine died before the program ran.
bash "$(dirname "$0")/../testing/run_under_wine.sh" wine "$@"
