#!/usr/bin/env bash
# Runs tls_connection_win_test.exe under Wine against loopback TLS servers, one per kind of
# certificate, in a private network namespace whose CA bundle also trusts a CA made for this run.
#
# Usage: tls_connection_win_test.sh TEST_EXE SANDBOX_DIR WORK_DIR
# Exits with the test's status, or 77 where private namespaces are not allowed.
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  shift
  exe=$1 sandbox=$2 work=$3
  pids=()
  stop_servers() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  }
  trap stop_servers EXIT
  serve() {  # name port cert-basename|"" [https_server.py option...]
    local name=$1 port=$2 cert=$3
    shift 3
    local tls=()
    [ -n "$cert" ] && tls=(--cert "$work/certs/$cert.pem" --key "$work/certs/$cert.key")
    python3 "$sandbox/https_server.py" --port "$port" --routes "$work/routes.json" \
      --log "$work/$name.jsonl" --ready-file "$work/$name.ready" --lifetime 150 \
      "${tls[@]+"${tls[@]}"}" "$@" >/dev/null &
    pids+=($!)
  }
  serve good 9443 server --log-server-names
  serve wrongname 9444 wrongname
  serve stranger 9445 stranger
  serve selfsigned 9446 untrusted
  serve expired 9447 expired
  serve stall 9448 "" --mode stall
  for name in good wrongname stranger selfsigned expired stall; do
    for _ in $(seq 100); do [ -e "$work/$name.ready" ] && break; sleep 0.1; done
    [ -e "$work/$name.ready" ] || { echo "the $name server did not start" >&2; exit 1; }
  done
  export HOSTWICK_TEST_TLS_PORTS="good=9443 wrongname=9444 stranger=9445 selfsigned=9446"
  HOSTWICK_TEST_TLS_PORTS+=" expired=9447 stall=9448 refused=9449"
  export HOSTWICK_TEST_TLS_GOOD_LOG="Z:$work/good.jsonl"
  status=0
  wine "$exe" || status=$?
  exit "$status"
fi

exe=$(realpath "$1") sandbox=$(realpath "$2") work=$3
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
"$sandbox/make_ca.sh" "$work/certs"
printf '{"/list": {"status": 200, "body": "# GitHub Host Start\\r\\n# GitHub Host End"}}\n' \
  >"$work/routes.json"
exec timeout 240 "$sandbox/enter.sh" --net --trust-ca "$work/certs/ca.pem" -- \
  bash "$(realpath "$0")" --inside "$exe" "$sandbox" "$work"
