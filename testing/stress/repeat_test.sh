#!/usr/bin/env bash
# Runs one test program RUNS times, PARALLEL at once, each bounded to LIMIT seconds, and counts
# the runs that passed, failed and hung (were still running at their limit). For a test that
# hangs now and then only when the machine is busy: run it beside load (thread_end_stress.sh's
# busy loops, or scripts/windows-suite-under-load).
#
#   testing/stress/repeat_test.sh PROGRAM RUNS PARALLEL LIMIT [ARGUMENT...]
#
# PROGRAM ending in .exe runs under wine, in $WINEPREFIX. Exits 1 when any run did not pass.
set -uo pipefail

program="${1:?usage: repeat_test.sh PROGRAM RUNS PARALLEL LIMIT [ARGUMENT...]}"
runs="${2:?}" parallel="${3:?}" limit="${4:?}"
shift 4
runner=()
case "$program" in *.exe) runner=(wine) ;; esac
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

one() {
  local n=$1 status
  timeout -s KILL "$limit" "${runner[@]}" "$program" "$@" >"$results/$n.out" 2>&1 </dev/null
  status=$?
  case "$status" in
    0) echo passed >"$results/$n.result" ;;
    137) echo hung >"$results/$n.result" ;;
    *) echo "failed ($status)" >"$results/$n.result" ;;
  esac
}

for n in $(seq "$runs"); do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n; done
  one "$n" "$@" &
done
wait
passed=$(grep -lx passed "$results"/*.result | wc -l)
hung=$(grep -lx hung "$results"/*.result | wc -l)
failed=$((runs - passed - hung))
echo "$program: $passed passed, $failed failed, $hung hung of $runs runs ($parallel at once, limit $limit s)"
for result in "$results"/*.result; do
  [ "$(cat "$result")" = passed ] && continue
  n=$(basename "$result" .result)
  echo "run $n $(cat "$result"), its last lines:"
  tail -n 5 "$results/$n.out" | sed 's/^/    /'
done | head -n 60
[ "$passed" -eq "$runs" ]
