#!/usr/bin/env bash
# Runs the README's run command the two ways a person meets it, from this checkout, and fails
# if either breaks:
#   - with no display, scripts/run runs the sandboxed demo, which must end with exit code 0
#     and print the success message, the diff, the request and the screenshot's path;
#   - with a display (the Xvfb in $DISPLAY), scripts/run must show Hostwick's window, found by
#     its caption, and end with exit code 0 once the window is closed.
# Each wait is bounded. Called by scripts/test after the Windows suite, with Wine's and Xvfb's
# environment set up. Both use the README's default build folder, build/windows, which the
# scripts hand on as a relative path.
set -uo pipefail
cd "$(dirname "$0")/../.."

build=build/windows
unset HOSTWICK_BUILD_DIR
work=$(mktemp -d "${TMPDIR:-/tmp}/hostwick-readme.XXXXXX")
run_pid=""
cleanup() {
  [ -n "$run_pid" ] && kill -- "-$run_pid" 2>/dev/null
  WINEPREFIX="$work/prefix" wineserver -k >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

# True while Hostwick.exe runs in this test's prefix (and so the prefix is made), whatever else
# runs on the machine.
hostwick_runs_here() {
  local process
  for process in /proc/[0-9]*; do
    tr '\0' '\n' 2>/dev/null <"$process/cmdline" | grep -q 'Hostwick\.exe' || continue
    tr '\0' '\n' 2>/dev/null <"$process/environ" | grep -qx "WINEPREFIX=$work/prefix" && return 0
  done
  return 1
}

# "恭喜成功！记得最好每天更新一下哟~~"
success=$'\u606d\u559c\u6210\u529f\uff01\u8bb0\u5f97\u6700\u597d\u6bcf\u5929\u66f4\u65b0\u4e00\u4e0b\u54df~~'
passed=0
failed=0
pass() { echo "PASS: $1"; passed=$((passed + 1)); }
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }

echo "== scripts/run without a display"
output="$work/no-display.log"
env -u DISPLAY HOSTWICK_DEMO_DIR="$work/demo" timeout 400 scripts/run >"$output" 2>&1
status=$?
screenshot=$(sed -n 's/^== Screenshot: //p' "$output")
if [ "$status" -ne 0 ]; then
  fail "scripts/run without a display ended with $status: $(tail -n 5 "$output")"
elif ! grep -qF "== The window said: $success" "$output" || ! grep -q '^+++ hosts (after)' "$output" ||
     ! grep -q '^GET /gh/vantorel/github-hosts/hosts?rNum=' "$output" || [ ! -s "$screenshot" ]; then
  fail "scripts/run without a display did not show the diff, the request, the success message and a screenshot: $(tail -n 20 "$output")"
else
  pass "scripts/run without a display showed the update (screenshot $screenshot)"
fi

echo "== scripts/run on a display"
output="$work/display.log"
if [ -z "${DISPLAY:-}" ]; then
  fail "no display to run scripts/run on"
else
  # A fresh prefix of its own, as a person's first run would make.
  export WINEPREFIX="$work/prefix"
  setsid scripts/run >"$output" 2>&1 &
  run_pid=$!
  found=0
  for _ in $(seq 1800); do
    kill -0 "$run_pid" 2>/dev/null || break
    if hostwick_runs_here &&
       wine "$build/e2e/hostwick_e2e_driver.exe" --timeout-ms 1000 find >"$work/find.out" 2>/dev/null; then
      found=1
      break
    fi
    sleep 0.1
  done
  if [ "$found" = 0 ]; then
    fail "scripts/run showed no window titled Hostwick: $(tail -n 5 "$output")"
  else
    wine "$build/e2e/hostwick_e2e_driver.exe" --timeout-ms 20000 find close >"$work/close.out" 2>&1
    status=""
    for _ in $(seq 300); do
      if ! kill -0 "$run_pid" 2>/dev/null; then
        wait "$run_pid"
        status=$?
        break
      fi
      sleep 0.1
    done
    if [ -z "$status" ]; then
      fail "scripts/run did not end within 30 s of its window being closed"
    elif [ "$status" -ne 0 ]; then
      fail "scripts/run ended with $status after its window was closed: $(tail -n 5 "$output")"
    else
      pass "scripts/run on a display showed the window and ended cleanly when it was closed"
    fi
    run_pid=""
  fi
fi

echo "readme: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
