#!/usr/bin/env bash
# Usage: window_screenshot.sh HOSTWICK.exe OUTPUT.png
# Photographs Hostwick's window as it opens, under Wine on an Xvfb display of its own, for the
# README. It only looks: nothing is clicked, so the program reads, writes and fetches nothing.
# Wine's own fonts have no Chinese glyphs, so the private prefix links the CJK fonts installed
# on this machine to the fonts Windows would use for the captions and the label.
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

# Wine's own fonts (Marlett draws the caption's close button) are found in the prefix's font folder.
if [ -d /usr/share/wine/fonts ]; then
  cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
fi

# Written as a UTF-16 .reg file, the only form in which regedit takes the Chinese face name.
cjk_link='"SystemLink"=hex(7):'
cjk_link+=$(printf 'wqy-microhei.ttc,WenQuanYi Micro Hei\0uming.ttc,AR PL UMing CN\0\0' |
  iconv -f UTF-8 -t UTF-16LE | od -An -tx1 -v | tr -s ' \n' ',' | sed 's/^,//; s/,$//')
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  printf '[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Managed"="N"\r\n\r\n'
  printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes]\r\n'
  printf '"\xe5\xae\x8b\xe4\xbd\x93"="AR PL UMing CN"\r\n"SimSun"="AR PL UMing CN"\r\n\r\n'
  for face in Tahoma "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "Segoe UI"; do
    printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink]\r\n'
    printf '"%s"=%s\r\n\r\n' "$face" "${cjk_link#\"SystemLink\"=}"
  done
} | iconv -f UTF-8 -t UTF-16 > "$work/fonts.reg"
wine regedit /S "$work/fonts.reg"
wineserver -w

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
