#!/usr/bin/env bash
# Builds the libFuzzer targets and fuzzes each from its seeds: the hosts block merge for about a
# minute (fuzz/corpus), the DNS answer reader for half a minute (fuzz/dns_corpus), the HTTP
# answer reader and the client's addressing for about a minute (fuzz/http_corpus). Any finding
# (a mismatch with the reference model, a broken invariant, a sanitizer report, a hang) fails
# the run.
set -euo pipefail
cd "$(dirname "$0")/../.."

build_dir="${HOSTWICK_FUZZ_BUILD_DIR:-build/native-fuzz}"
seconds="${HOSTWICK_FUZZ_SECONDS:-60}"
dns_seconds="${HOSTWICK_DNS_FUZZ_SECONDS:-30}"

cmake --preset native-fuzz -B "$build_dir"
cmake --build "$build_dir" --target hosts_merge_fuzzer dns_message_fuzzer http_answer_fuzzer

# New inputs go to a scratch folder, so the seed corpora in the tree stay as committed.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# fuzz <target> <seconds> <max_len> <seed folder> <what>
fuzz() {
  local target="$1" time="$2" max_len="$3" seeds="$4" what="$5"
  mkdir -p "$work/$target"
  echo "Fuzzing $what for ${time}s"
  local status=0
  timeout --kill-after=10 $((time + 60)) \
    "$build_dir/fuzz/$target" \
    -max_total_time="$time" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/$target-" \
    "$work/$target" "$seeds" || status=$?

  if [ "$status" -ne 0 ]; then
    echo "The fuzzer of $what failed (exit $status). Its input:" >&2
    for artifact in "$work/$target"-crash-* "$work/$target"-timeout-* "$work/$target"-leak-* \
                    "$work/$target"-oom-*; do
      [ -e "$artifact" ] || continue
      echo "$artifact:" >&2
      od -An -tx1 "$artifact" | head -200 >&2
    done
    exit 1
  fi
}

fuzz hosts_merge_fuzzer "$seconds" 512 fuzz/corpus "the hosts block merge"
fuzz dns_message_fuzzer "$dns_seconds" 1024 fuzz/dns_corpus "the DNS answer reader"
fuzz http_answer_fuzzer "$seconds" 300000 fuzz/http_corpus "the HTTP answer reader"
echo "Fuzzing found nothing."
