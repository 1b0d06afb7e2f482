#!/usr/bin/env bash
# Runs thread_end_stress in both modes, RUNS times each, with the machine loaded (one busy loop
# per core) unless --no-load is given, and says for each run whether it finished or hung. A run
# that has not ended SECONDS + 60 s after it began is taken as hung and killed.
#
#   testing/stress/thread_end_stress.sh [--no-load] PROGRAM [RUNS] [SECONDS]
#
# PROGRAM is the built thread_end_stress (.exe for the Windows build, run under wine then).
# Exits 1 when the owner mode hung or failed even once.
set -uo pipefail

load=1
if [ "${1:-}" = "--no-load" ]; then load=0; shift; fi
program="${1:?usage: thread_end_stress.sh [--no-load] PROGRAM [RUNS] [SECONDS]}"
runs="${2:-4}"
seconds="${3:-60}"
runner=()
case "$program" in *.exe) runner=(wine) ;; esac

busy=()
stop_load() { [ ${#busy[@]} -eq 0 ] || kill "${busy[@]}" 2>/dev/null; }
trap stop_load EXIT
if [ "$load" = 1 ]; then
  for _ in $(seq "$(nproc)"); do
    (while :; do :; done) &
    busy+=($!)
  done
fi

owner_failed=0
for mode in detach owner; do
  finished=0
  for run in $(seq "$runs"); do
    out=$(timeout -s KILL $((seconds + 60)) "${runner[@]}" "$program" "$mode" "$seconds" 2>&1)
    status=$?
    if [ "$status" -eq 0 ]; then
      finished=$((finished + 1))
      echo "$mode run $run: finished: $(printf '%s' "$out" | tail -n 1)"
    elif [ "$status" -eq 137 ]; then
      echo "$mode run $run: hung (killed after $((seconds + 60)) s)"
    else
      echo "$mode run $run: ended with $status: $(printf '%s' "$out" | tail -n 3 | tr '\n' ' ')"
    fi
    # A hung Wine program leaves its wineserver and threads behind.
    [ ${#runner[@]} -eq 0 ] || wineserver -k >/dev/null 2>&1
  done
  echo "$mode: $finished of $runs finished"
  if [ "$mode" = owner ] && [ "$finished" -ne "$runs" ]; then owner_failed=1; fi
done
exit "$owner_failed"
