#!/usr/bin/env bash
# Usage: window_screenshot.sh HOSTWICK.exe OUTPUT.png
# Photographs Hostwick's window as it opens, under Wine on an Xvfb display of its own, for the
# README. It only looks: nothing is clicked, so the program reads, writes and fetches nothing.
# Wine's own fonts have no Chinese glyphs, so the private prefix gets the CJK fonts linked in.
set -euo pipefail
exe=$(realpath "$1")
output=$(realpath -m "$2")
source_prefix=${WINEPREFIX:-$HOME/.wine}
scripts="$(dirname "$0")/../scripts/lib"
source "$scripts/wine_env.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/hostwick-shot.XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  hostwick_stop_wine_and_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

hostwick_start_xvfb
if [ -f "$source_prefix/system.reg" ]; then
  cp -a "$source_prefix" "$WINEPREFIX"
else
  wineboot --init >/dev/null 2>&1
fi

# Without a window manager, Wine waits at every hide for one that never answers.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null
"$scripts/wine_cjk_fonts.sh"

wine "$exe" &
program_pid=$!
window=""
for _ in $(seq 100); do
  # xdotool's search has been seen to hang once, so each try is bounded too.
  window=$(timeout 5 xdotool search --name '^Hostwick  by ' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "the window did not appear" >&2; exit 1; }
# Painted once two pictures taken a moment apart are the same (at most 10 s).
eval "$(xdotool getwindowgeometry --shell "$window")"
previous=""
for _ in $(seq 40); do
  sleep 0.25
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/shot.png"
  current=$(convert "$work/shot.png" rgb:- | sha256sum)
  [ "$current" = "$previous" ] && break
  previous=$current
done
[ "$current" = "$previous" ] || { echo "the window did not settle within 10 s" >&2; exit 1; }
cp "$work/shot.png" "$output"
echo "wrote $output (${WIDTH}x${HEIGHT})"
