# Test HTTP(S) servers on loopback for the Windows tests' scripts, inside their namespace.
# Sourced with `sandbox` (this folder) and `work` (the run's folder, holding routes.json and
# certs/) set; every server started is stopped when the script exits.

hostwick_server_pids=()

hostwick_stop_servers() {
  local pid
  for pid in "${hostwick_server_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${hostwick_server_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap hostwick_stop_servers EXIT

# serve NAME PORT [CERT_BASENAME|""] [https_server.py option...]: one server in the background,
# logging to $work/NAME.jsonl; TLS with $work/certs/CERT_BASENAME.pem when that is given.
serve() {
  local name=$1 port=$2 cert=${3:-}
  shift 2
  [ $# -gt 0 ] && shift
  local tls=()
  [ -n "$cert" ] && tls=(--cert "$work/certs/$cert.pem" --key "$work/certs/$cert.key")
  python3 "$sandbox/https_server.py" --port "$port" --routes "$work/routes.json" \
    --log "$work/$name.jsonl" --ready-file "$work/$name.ready" --lifetime 150 \
    "${tls[@]+"${tls[@]}"}" "$@" >/dev/null &
  hostwick_server_pids+=($!)
}

# wait_for_servers NAME...: until each has said it is ready, or fails after 10 s.
wait_for_servers() {
  local name
  for name in "$@"; do
    for _ in $(seq 100); do [ -e "$work/$name.ready" ] && break; sleep 0.1; done
    [ -e "$work/$name.ready" ] || { echo "the $name server did not start" >&2; exit 1; }
  done
}
