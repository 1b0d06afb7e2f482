#!/usr/bin/env bash
# run_under_wine.sh <emulator> <program> [argument...]
# Runs a test program through the emulator (wine), and once more if the first start died
# before the program could run.
#
# Seen once in about a dozen runs of the whole Windows suite: with several tests starting at
# once, wine exited with a failure within 10 ms, printing nothing. No program starts under Wine
# in much less than 300 ms, and a test program prints its framework's banner as it ends, so a
# start that is both that quick and that silent never reached the program and says nothing of
# the code under test. Every other failure stands as it is.
set -uo pipefail

quick_ms=200
output=$(mktemp)
trap 'rm -f "$output"' EXIT

for attempt in 1 2; do
  start=$(date +%s%N)
  # Into a file, not a pipe: Wine's own processes, started by the first program of a fresh
  # prefix, inherit its output and would hold a pipe open for as long as they run.
  "$@" >"$output" 2>&1
  status=$?
  cat "$output"
  elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
  if [ "$status" -eq 0 ] || [ -s "$output" ] || [ "$elapsed_ms" -ge "$quick_ms" ] ||
     [ "$attempt" -eq 2 ]; then
    exit "$status"
  fi
  echo "run_under_wine.sh: $1 ended with $status after $elapsed_ms ms, printing nothing," \
       "before the program could run; starting it once more" >&2
done
