#!/usr/bin/env bash
# Runs dll_search_win_test.exe under Wine from a folder of its own that also holds a recording
# winhttp.dll (testing/record_load.cpp), with Wine told to prefer a native winhttp.dll, as
# Windows' search order would: the program's folder first. In each mode the planted DLL must be
# loaded or not as the table says, and winhttp must work where it is not.
#
# Usage: dll_search_win_test.sh TEST_EXE RECORDING_WINHTTP_DLL WORK_DIR
set -euo pipefail

exe=$(realpath "$1") dll=$(realpath "$2") work=$3
rm -rf "$work"
mkdir -p "$work/downloads"
work=$(realpath "$work")
cp "$exe" "$work/downloads/dll_search_win_test.exe"
cp "$dll" "$work/downloads/winhttp.dll"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winhttp=n,b"
export HOSTWICK_RECORD_LOAD_LOG="Z:$work/loads.log"
cd "$work/downloads"

status=0
# mode, whether the planted DLL is loaded
while read -r mode planted_loads; do
  rm -f "$work/loads.log"
  result=0
  # Into a file, never CTest's pipe: a Wine process that this one starts would hold it open.
  timeout 120 wine ./dll_search_win_test.exe "$mode" >"$work/output" 2>&1 </dev/null || result=$?
  cat "$work/output"
  loaded=no
  [ -s "$work/loads.log" ] && loaded=yes
  if [ "$loaded" != "$planted_loads" ]; then
    echo "FAIL $mode: planted winhttp.dll loaded: $loaded, expected $planted_loads" >&2
    status=1
  elif [ "$planted_loads" = no ] && [ "$result" != 0 ]; then
    echo "FAIL $mode: winhttp did not work (exit $result)" >&2
    status=1
  else
    echo "ok $mode (planted DLL loaded: $loaded, exit $result)"
  fi
done <<'TABLE'
system-call no
full-path no
unrestricted yes
TABLE
exit "$status"
