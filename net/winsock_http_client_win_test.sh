#!/usr/bin/env bash
# Runs winsock_http_client_win_test.exe under Wine against loopback HTTP and HTTPS servers, in a
# private network namespace whose CA bundle also trusts a CA made for this run and whose hosts
# file points the certificate's names at the loopback.
#
# Usage: winsock_http_client_win_test.sh TEST_EXE SANDBOX_DIR WORK_DIR
# Exits with the test's status, or 77 where private namespaces are not allowed.
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  shift
  exe=$1 sandbox=$2 work=$3
  source "$sandbox/loopback_servers.sh"
  serve http 8080
  serve https 8443 server
  serve untrusted 8444 untrusted
  serve stall 8445 "" --mode stall --underway-file "$work/stall.underway" \
    --release-file "$work/stall.release"
  serve full 8446 "" --mode full-backlog --underway-file "$work/full.underway" \
    --release-file "$work/full.release"
  wait_for_servers http https untrusted stall full
  export HOSTWICK_TEST_HTTP_URL="http://127.0.0.1:8080"
  export HOSTWICK_TEST_HTTPS_URL="https://cdn.jsdelivr.net:8443"
  export HOSTWICK_TEST_UNTRUSTED_URL="https://cdn.jsdelivr.net:8444"
  export HOSTWICK_TEST_REFUSED_URL="http://127.0.0.1:8081/list?rNum=9"
  export HOSTWICK_TEST_STALLED_URL="https://cdn.jsdelivr.net:8445/list?rNum=11"
  export HOSTWICK_TEST_DROPPING_URL="https://cdn.jsdelivr.net:8446/list?rNum=12"
  export HOSTWICK_TEST_STALLED_UNDERWAY="Z:$work/stall.underway"
  export HOSTWICK_TEST_STALLED_RELEASE="Z:$work/stall.release"
  export HOSTWICK_TEST_DROPPING_UNDERWAY="Z:$work/full.underway"
  export HOSTWICK_TEST_DROPPING_RELEASE="Z:$work/full.release"
  export HOSTWICK_TEST_HTTP_LOG="Z:$work/http.jsonl"
  export HOSTWICK_TEST_HTTPS_LOG="Z:$work/https.jsonl"
  export HOSTWICK_TEST_UNTRUSTED_LOG="Z:$work/untrusted.jsonl"
  export HOSTWICK_TEST_BIG_BODY="Z:$work/big.bin"
  status=0
  wine "$exe" || status=$?
  exit "$status"
fi

exe=$(realpath "$1") sandbox=$(realpath "$2") work=$3
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
"$sandbox/make_ca.sh" "$work/certs"
python3 - "$work" <<'PY'
import json, random, sys
work = sys.argv[1]
random.seed(20210505)
with open(work + "/big.bin", "wb") as f:
    f.write(bytes(random.getrandbits(8) for _ in range(6 * 1024 * 1024 + 123)))
routes = {
    "/list": {"status": 200,
              "body": "# GitHub Host Start\r\n140.82.112.4 github.com\r\n# GitHub Host End"},
    "/missing": {"status": 404, "body": "no such file"},
    "/error": {"status": 500, "body": "it broke"},
    "/hop": {"status": 302, "headers": {"Location": "/list"}},
    "/to-http": {"status": 301,
                 "headers": {"Location": "http://127.0.0.1:8080/list?from=redirect"}},
    "/to-http-escaped": {"status": 301,
                         "headers": {"Location": "http://127.0.0.1:8080/\x1b[2J\x07\x9bx"}},
    "/cut": {"status": 200, "body_file": work + "/big.bin", "cut_after": 100000},
    "/big": {"status": 200, "body_file": work + "/big.bin", "chunked": True,
             "chunk_size": 100000, "chunk_delay": 0.002},
    "/endless": {"status": 200, "endless": True},
    "/cut-chunks": {"status": 200, "body_file": work + "/big.bin", "chunked": True,
                    "cut_after": 100000},
    "/until-close": {"status": 200, "body": "# GitHub Host Start\r\n# GitHub Host End",
                     "close_delimited": True},
    "/loop": {"status": 302, "headers": {"Location": "loop?again=1"}},
    "/endless-headers": {"status": 200, "endless_headers": True},
    "/slow-headers": {"status": 200, "endless_headers": True, "header_pause": 0.05},
}
with open(work + "/routes.json", "w") as f:
    json.dump(routes, f)
PY
# Wine checks the certificate's DNS names only, so the servers are reached by a name of the
# certificate that the private hosts file points at the loopback.
printf '127.0.0.1 localhost cdn.jsdelivr.net github.com\n::1 localhost\n' >"$work/hosts"
exec timeout 240 "$sandbox/enter.sh" --net --trust-ca "$work/certs/ca.pem" --hosts "$work/hosts" -- \
  bash "$(realpath "$0")" --inside "$exe" "$sandbox" "$work"
