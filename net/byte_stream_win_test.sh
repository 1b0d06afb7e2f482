#!/usr/bin/env bash
# Runs byte_stream_win_test.exe under Wine against loopback TLS servers, one per kind of
# certificate, in a private network namespace whose CA bundle also trusts a CA made for this run.
#
# Usage: byte_stream_win_test.sh TEST_EXE SANDBOX_DIR WORK_DIR
# Exits with the test's status, or 77 where private namespaces are not allowed.
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  shift
  exe=$1 sandbox=$2 work=$3
  source "$sandbox/loopback_servers.sh"
  serve good 9443 server --log-server-names
  serve wrongname 9444 wrongname
  serve stranger 9445 stranger
  serve selfsigned 9446 untrusted
  serve expired 9447 expired
  serve stall 9448 "" --mode stall
  serve wildcard 9450 wildcard
  serve wildcardtld 9451 wildcard-tld
  serve wildcardpartial 9452 wildcard-partial
  serve clientchain 9453 client-chain
  serve serverchain 9454 server-chain
  serve plainchain 9455 plain-chain
  serve oldtls 9456 server --old-tls-only
  wait_for_servers good wrongname stranger selfsigned expired stall wildcard wildcardtld \
    wildcardpartial clientchain serverchain plainchain oldtls
  export HOSTWICK_TEST_TLS_PORTS="good=9443 wrongname=9444 stranger=9445 selfsigned=9446"
  HOSTWICK_TEST_TLS_PORTS+=" expired=9447 stall=9448 refused=9449 wildcard=9450"
  HOSTWICK_TEST_TLS_PORTS+=" wildcardtld=9451 wildcardpartial=9452 clientchain=9453"
  HOSTWICK_TEST_TLS_PORTS+=" serverchain=9454 plainchain=9455 oldtls=9456"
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
