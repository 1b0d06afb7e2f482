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
    wineboot --init >/dev/null 2>&1
    wineserver -w
  fi
}

hostwick_start_xvfb() {
  local display
  for display in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] && continue
    Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    HOSTWICK_XVFB_PID=$!
    local i
    for i in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$display" ] && break
      sleep 0.1
    done
    export DISPLAY=":$display"
    return 0
  done
  echo "No free X display for Xvfb" >&2
  return 1
}

hostwick_stop_wine_and_xvfb() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1 || true
  if [ -n "$HOSTWICK_XVFB_PID" ]; then
    kill "$HOSTWICK_XVFB_PID" 2>/dev/null || true
    wait "$HOSTWICK_XVFB_PID" 2>/dev/null || true
  fi
}
