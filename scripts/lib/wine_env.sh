# Gives the scripts a private Wine prefix and an Xvfb display, both torn down on exit.
# Sourced by the scripts beside it.

HOSTWICK_XVFB_PID=""

hostwick_start_wine() {
  export WINEDEBUG="${WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
  if [ -z "${WINEPREFIX:-}" ]; then
    export WINEPREFIX="${TMPDIR:-/tmp}/hostwick-wine-$(id -u)"
  fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Creating the Wine prefix $WINEPREFIX"
    # Wine makes the prefix's own folder, but not the folders above it.
    mkdir -p "$(dirname "$WINEPREFIX")"
    wineboot --init >/dev/null 2>&1
    wineserver -w
  fi
}

# Starts Xvfb on a display it picks itself (testing/sandbox/xvfb.py, which the end-to-end cases
# use too) and exports DISPLAY.
hostwick_start_xvfb() {
  local started
  started=$(python3 "$(dirname "${BASH_SOURCE[0]}")/../../testing/sandbox/xvfb.py") || return 1
  read -r DISPLAY HOSTWICK_XVFB_PID <<<"$started"
  export DISPLAY
}

hostwick_stop_wine_and_xvfb() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1 || true
  if [ -n "$HOSTWICK_XVFB_PID" ]; then
    # Not this shell's child (its starter has ended), so it is waited for by polling.
    kill "$HOSTWICK_XVFB_PID" 2>/dev/null || true
    local i
    for i in $(seq 50); do
      kill -0 "$HOSTWICK_XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
  fi
}
