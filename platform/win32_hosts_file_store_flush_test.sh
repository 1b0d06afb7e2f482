#!/usr/bin/env bash
# Runs one replace of platform_win_test.exe under Wine and strace, and checks that the new file
# is flushed (fsync or fdatasync of the temporary file) before it is renamed onto the hosts
# file: otherwise a crash soon after the update could leave a hosts file whose data never
# reached the disk. Wine flushes and renames in its wineserver, so the case runs in a private
# mount namespace, where the first wine command starts a wineserver of its own, under strace.
#
# Usage: win32_hosts_file_store_flush_test.sh TEST_EXE SANDBOX_DIR WORK_DIR
# Exits with 0 when the order holds, 1 when not, 77 where private namespaces are not allowed.
set -euo pipefail

exe=$(realpath "$1") sandbox=$(realpath "$2") work=$3
rm -rf "$work"
mkdir -p "$work/folder"
work=$(realpath "$work")
command -v strace >/dev/null || { echo "strace is not installed (scripts/lib/deps.sh)" >&2; exit 1; }

export HOSTWICK_TEST_TRACED_DIR="Z:$work/folder"
export GTEST_FILTER="StoreTracedTest.*"
status=0
timeout 120 "$sandbox/enter.sh" -- \
  strace -f -qq -y -o "$work/trace" -e signal=none \
    -e trace=fsync,fdatasync,rename,renameat,renameat2 \
  wine "$exe" || status=$?
[ "$status" -eq 0 ] || exit "$status"

python3 - "$work/trace" "$work/folder" <<'PY'
import os, re, sys
trace, folder = sys.argv[1], os.path.realpath(sys.argv[2])
hosts = folder + "/hosts"
temporary = re.compile(re.escape(folder) + r"/hosts\.hostwick-[0-9a-f]{16}\.tmp")
flushed = set()   # temporary files flushed so far
for line in open(trace, encoding="utf-8", errors="replace"):
    call = re.match(r"\s*\d+\s+(fsync|fdatasync|rename|renameat2?)\((.*)", line)
    if not call or " = -1 " in line:
        continue
    name, arguments = call.groups()
    if name in ("fsync", "fdatasync"):
        flushed.update(os.path.realpath(path) for path in temporary.findall(arguments))
        continue
    # The wineserver names the target through the prefix's drive link (dosdevices/z:).
    paths = [os.path.realpath(path) for path in re.findall(r'"([^"]*)"', arguments)]
    if len(paths) == 2 and temporary.fullmatch(paths[0]) and paths[1] == hosts:
        if paths[0] in flushed:
            print("ok: %s was flushed before it was renamed onto %s" % (paths[0], hosts))
            sys.exit(0)
        print("FAIL: %s was renamed onto %s without a flush before it" % (paths[0], hosts))
        sys.exit(1)
print("FAIL: the trace shows no rename of a temporary file onto %s:" % hosts)
sys.stdout.write(open(trace, encoding="utf-8", errors="replace").read()[-4000:])
sys.exit(1)
PY
