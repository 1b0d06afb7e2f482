#!/usr/bin/env bash
# run_under_wine.sh <emulator> <program> [argument...]
# Runs a test program through the emulator (wine), bounded by its own time limit, and once
# more if the first start died before the program could run.
#
# The limit is HOSTWICK_TEST_LIMIT seconds (100 unless set; the CMake helpers set it a little
# under the test's CTest timeout), so that a hung program is ended here and what it had printed
# is still shown, which a kill by CTest would throw away.
#
# Seen once in about a dozen runs of the whole Windows suite: with several tests starting at
# once, wine exited with a failure within 10 ms, printing nothing. No program starts under Wine
# in much less than 300 ms, and a test program prints its framework's banner as it ends, so a
# start that is both that quick and that silent never reached the program and says nothing of
# the code under test. So does a run that ends with 75 (EX_TEMPFAIL), which a wrapper between
# this and the program (app/wine_private_prefix.sh) gives when its own start never reached the
# program. This is the one place a test is started once more, the end-to-end cases' driver
# included (which sets HOSTWICK_QUICK_START_MS to 1500: it prints nothing before its first step
# has ended, and such a failed start was seen to take up to a second there). Every other failure
# stands as it is.
set -uo pipefail

quick_ms=${HOSTWICK_QUICK_START_MS:-200}
limit=${HOSTWICK_TEST_LIMIT:-100}
output=$(mktemp)
trap 'rm -f "$output"' EXIT

# A window test with a display that does not answer would fail at its first window, or wait for
# X for ever; that is said as what it is.
# A refused connection is tried again: on a busy machine the X server's queue of connections
# overflowed now and then, and the next try got through.
if [ -n "${DISPLAY:-}" ] && [ "${HOSTWICK_TEST_NEEDS_DISPLAY:-0}" = 1 ]; then
  give_up=$(( $(date +%s) + 10 ))
  until timeout 10 xdotool getdisplaygeometry >/dev/null 2>&1; do
    if [ "$(date +%s)" -ge "$give_up" ]; then
      echo "run_under_wine.sh: the X display $DISPLAY does not answer (within 10 s); the test" \
           "needs it and was not run" >&2
      exit 1
    fi
    sleep 0.5
  done
fi

for attempt in 1 2; do
  start=$(date +%s%N)
  # Into a file, not a pipe: Wine's own processes, started by the first program of a fresh
  # prefix, inherit its output and would hold a pipe open for as long as they run.
  timeout -k 5 "$limit" "$@" >"$output" 2>&1 </dev/null
  status=$?
  cat "$output"
  elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "run_under_wine.sh: $2 was still running after its limit of $limit s and was ended;" \
         "what it printed until then is above" >&2
    exit "$status"
  fi
  if [ "$status" -eq 75 ] && [ "$attempt" -eq 1 ]; then
    echo "run_under_wine.sh: the start never reached the program (exit 75); starting it once" \
         "more" >&2
    continue
  fi
  if [ "$status" -eq 0 ] || [ -s "$output" ] || [ "$elapsed_ms" -ge "$quick_ms" ] ||
     [ "$attempt" -eq 2 ]; then
    exit "$status"
  fi
  echo "run_under_wine.sh: $1 ended with $status after $elapsed_ms ms, printing nothing," \
       "before the program could run; starting it once more" >&2
done
