#!/usr/bin/env bash
# Runs win32_program_installer_win_test.exe under Wine with folders that the installer must
# refuse, made on the host side: Wine cannot make a symbolic link itself, but reports one of the
# host as a reparse point, and shows a folder's write permission for others as an access entry
# for Everyone.
#
# Usage: win32_program_installer_win_test.sh WINE TEST_EXE WORK_DIR
set -euo pipefail

wine=$1 exe=$2 work=$3
rm -rf "$work"
mkdir -p "$work/elsewhere" "$work/linked" "$work/linked-file/Hostwick" "$work/open/Hostwick"
work=$(realpath "$work")
printf 'not to be touched' >"$work/elsewhere/Hostwick.exe"
ln -s "$work/elsewhere" "$work/linked/Hostwick"
ln -s "$work/elsewhere/Hostwick.exe" "$work/linked-file/Hostwick/Hostwick.exe"
printf 'not to be touched either' >"$work/open/Hostwick/Hostwick.exe"
chmod 0777 "$work/open/Hostwick"

export HOSTWICK_INSTALLER_FIXTURES="Z:${work//\//\\}"
exec bash "$(dirname "$0")/../testing/run_under_wine.sh" "$wine" "$exe"
