#!/usr/bin/env bash
# Creates the Wine prefix in $WINEPREFIX unless it is there, before the first Windows test runs:
# tests starting at once in a prefix that does not exist yet would each begin to create it.
# Then starts the prefix's wineserver, told to stay (-p), and its services, with no standard
# handle of CTest's: started by a test's first wine instead, they would inherit that test's
# output and hold CTest waiting for it as long as they run. The test wine_session_end ends them.
set -euo pipefail
: "${WINEPREFIX:?is unset: run the tests with ctest --preset windows, which names the prefix in the build folder, or set it}"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  echo "Creating the Wine prefix $WINEPREFIX"
  wineboot --init >/dev/null 2>&1 </dev/null
  wineserver -w
fi
# A session an earlier run left running (ctest -R without this fixture's cleanup) is kept.
wineserver -p </dev/null >/dev/null 2>&1 || true
# Its desktop goes on the display CTest was given, if any, for the tests that show windows.
wine cmd.exe /c exit </dev/null >/dev/null 2>&1
echo "The Wine session of $WINEPREFIX is running"
