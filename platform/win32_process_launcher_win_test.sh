#!/usr/bin/env bash
# Runs win32_process_launcher_win_test.exe under Wine with record_launch.exe standing in for the
# prefix's system32 ipconfig.exe and rundll32.exe (bind-mounted in a private mount namespace, so the
# prefix itself is not changed), and with copies of it planted beside the test program and in
# its current folder, where a launcher that searched would find them first.
#
# Usage: win32_process_launcher_win_test.sh TEST_EXE RECORD_LAUNCH_EXE SANDBOX_DIR WORK_DIR
# Exits with the test's status, or 77 where private namespaces are not allowed.
set -euo pipefail

exe=$(realpath "$1") recorder=$(realpath "$2") sandbox=$(realpath "$3") work=$4
rm -rf "$work"
mkdir -p "$work/app"
work=$(realpath "$work")

prefix=${WINEPREFIX:-$HOME/.wine}
system32="$prefix/drive_c/windows/system32"
if [ ! -e "$system32/ipconfig.exe" ]; then
  wineboot --init >/dev/null 2>&1
fi
for program in ipconfig.exe rundll32.exe; do
  [ -e "$system32/$program" ] || { echo "$system32/$program is missing" >&2; exit 1; }
done

cp "$exe" "$work/app/launcher_test.exe"
cp "$recorder" "$work/app/ipconfig.exe"
cp "$recorder" "$work/app/Rundll32.exe"

# Programs the launcher starts get an environment without this variable; they write beside
# themselves, in system32, where the test looks too.
export HOSTWICK_RECORD_LAUNCH_LOG="Z:$work/launch.log"
# Wine starts its own builtin ipconfig.exe and rundll32.exe unless told to prefer the files;
# Wine hands WINEDLLOVERRIDES on even to a child given an environment of its own.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}ipconfig.exe,rundll32.exe=n"
# The desktop's shell, which the elevated launcher starts the search page through, is the
# session's explorer.exe: without a display it now and then never registers its desktop (1 of
# 10 runs of the suite under load). An X server of the test's own gives it one that nothing
# else can freeze.
read -r display xvfb <<<"$(python3 "$sandbox/xvfb.py")"
trap 'kill "$xvfb" 2>/dev/null' EXIT
cd "$work/app"
DISPLAY=$display timeout 200 "$sandbox/enter.sh" \
  --bind "$recorder:$system32/ipconfig.exe" --bind "$recorder:$system32/rundll32.exe" -- \
  wine "$work/app/launcher_test.exe"
