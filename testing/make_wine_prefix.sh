#!/usr/bin/env bash
# Creates the Wine prefix in $WINEPREFIX unless it is there, before the first Windows test runs:
# tests starting at once in a prefix that does not exist yet would each begin to create it.
set -euo pipefail
: "${WINEPREFIX:?is unset: run the tests with ctest --preset windows, which names the prefix in the build folder, or set it}"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  echo "Creating the Wine prefix $WINEPREFIX"
  wineboot --init >/dev/null 2>&1
  wineserver -w
fi
