#!/usr/bin/env bash
# Builds the libFuzzer target of the HTTP answer reader and the client's addressing and fuzzes
# it for about a minute, starting from the seeds in fuzz/http_corpus. Any finding (a broken
# invariant, a sanitizer report, a hang) fails the run.
set -euo pipefail
cd "$(dirname "$0")/../.."

build_dir="${HOSTWICK_FUZZ_BUILD_DIR:-build/native-fuzz}"
seconds="${HOSTWICK_FUZZ_SECONDS:-60}"

cmake --preset native-fuzz -B "$build_dir"
cmake --build "$build_dir" --target http_answer_fuzzer

# New inputs go to a scratch folder, so the seed corpus in the tree stays as committed.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"

echo "Fuzzing the HTTP answer reader for ${seconds}s"
status=0
timeout --kill-after=10 $((seconds + 60)) \
  "$build_dir/fuzz/http_answer_fuzzer" \
  -max_total_time="$seconds" -max_len=300000 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/" \
  "$work/corpus" fuzz/http_corpus || status=$?

if [ "$status" -ne 0 ]; then
  echo "The fuzzer failed (exit $status). Its input:" >&2
  for artifact in "$work"/crash-* "$work"/timeout-* "$work"/leak-* "$work"/oom-*; do
    [ -e "$artifact" ] || continue
    echo "$artifact:" >&2
    od -An -tx1 "$artifact" | head -50 >&2
  done
  exit 1
fi
echo "Fuzzing found nothing."
