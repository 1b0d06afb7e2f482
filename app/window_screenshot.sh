#!/usr/bin/env bash
# Usage: window_screenshot.sh HOSTWICK.exe OUTPUT.png
# Photographs Hostwick's window as it opens, under Wine on an Xvfb display of its own, for the
# README. It only looks: nothing is clicked, so the program reads, writes and fetches nothing.
# Wine's own fonts have no Chinese glyphs, so the private prefix gets the CJK fonts linked in.
set -euo pipefail
exe=$(realpath "$1")
output=$(realpath -m "$2")
source_prefix=${WINEPREFIX:-$HOME/.wine}

work=$(mktemp -d "${TMPDIR:-/tmp}/hostwick-shot.XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
xvfb_pid=""
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

for display in $(seq 150 199); do
  [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] && continue
  Xvfb ":$display" -screen 0 1024x600x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$display"
  break
done
[ -n "$xvfb_pid" ] || { echo "no free X display" >&2; exit 1; }
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] && break; sleep 0.1; done

if [ -f "$source_prefix/system.reg" ]; then
  cp -a "$source_prefix" "$WINEPREFIX"
else
  wineboot --init >/dev/null 2>&1
fi

# Without a window manager, Wine waits at every hide for one that never answers.
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Managed"="N"\r\n' \
  > "$work/managed.reg"
wine regedit /S "$work/managed.reg"
"$(dirname "$0")/../scripts/lib/wine_cjk_fonts.sh"

wine "$exe" &
program_pid=$!
window=""
for _ in $(seq 100); do
  window=$(xdotool search --name '^Hostwick  by ' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "the window did not appear" >&2; exit 1; }
sleep 2  # let it paint
eval "$(xdotool getwindowgeometry --shell "$window")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$output"
echo "wrote $output (${WIDTH}x${HEIGHT})"
