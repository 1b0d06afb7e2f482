#!/usr/bin/env bash
# Runs the full-disk case of platform_win_test.exe under Wine, on a tmpfs of 512 KB mounted in a
# private mount namespace, so that replacing the hosts file there runs out of space.
#
# Usage: win32_hosts_file_store_win_test.sh TEST_EXE SANDBOX_DIR WORK_DIR
# Exits with the test's status, or 77 where private namespaces are not allowed.
set -euo pipefail

exe=$(realpath "$1") sandbox=$(realpath "$2") work=$3
rm -rf "$work"
mkdir -p "$work/disk"
work=$(realpath "$work")

export HOSTWICK_TEST_FULL_DISK_DIR="Z:$work/disk"
export GTEST_FILTER="StoreFullDiskTest.*"
exec timeout 120 "$sandbox/enter.sh" --tmpfs "$work/disk:512k" -- wine "$exe"
