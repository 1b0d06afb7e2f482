#!/usr/bin/env bash
# Runs a test program under Wine in a private network namespace with the small internet of
# testing/sandbox/world.py: the addresses, TLS servers and DNS resolvers that WORLD.json
# describes, certificates from testing/sandbox/make_ca.sh made for this run, and a CA bundle that
# trusts the test CA (not the "stranger" CA). The test program finds the certificates'
# folder in HOSTWICK_TEST_CERTS and the world's logs in HOSTWICK_TEST_WORLD (Windows paths), and
# the variables of the description's "environment" (world.py environment) set.
#
# Usage: world_win_test.sh TEST_EXE SANDBOX_DIR WORK_DIR WORLD.json
# Exits with the test's status, or 77 where private namespaces are not allowed.
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  shift
  exe=$1 sandbox=$2 work=$3 description=$4
  python3 "$sandbox/world.py" serve "$description" --certs "$work/certs" --work "$work/world" \
    --ready-file "$work/world.ready" --lifetime 200 >/dev/null &
  world=$!
  trap 'kill "$world" 2>/dev/null || true; wait "$world" 2>/dev/null || true' EXIT
  for _ in $(seq 100); do
    [ -e "$work/world.ready" ] && break
    kill -0 "$world" 2>/dev/null || break
    sleep 0.1
  done
  [ -e "$work/world.ready" ] || { echo "the world did not start" >&2; exit 1; }
  export HOSTWICK_TEST_CERTS="Z:$work/certs" HOSTWICK_TEST_WORLD="Z:$work/world"
  python3 "$sandbox/world.py" environment "$description" --world "$HOSTWICK_TEST_WORLD" \
    --certs "$HOSTWICK_TEST_CERTS" >"$work/environment"
  while IFS= read -r -d '' setting; do export "$setting"; done <"$work/environment"
  status=0
  wine "$exe" || status=$?
  exit "$status"
fi

exe=$(realpath "$1") sandbox=$(realpath "$2") work=$3 description=$(realpath "$4")
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
"$sandbox/make_ca.sh" "$work/certs"
exec timeout 240 "$sandbox/enter.sh" --net --trust-ca "$work/certs/ca.pem" -- \
  bash "$(realpath "$0")" --inside "$exe" "$sandbox" "$work" "$description"
