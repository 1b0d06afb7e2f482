#!/usr/bin/env bash
# Usage: WINEPREFIX=... wine_cjk_fonts.sh [--in-running-server]
# Wine's own fonts have no Chinese glyphs, so Hostwick's captions and label would show as
# boxes. This links the CJK fonts installed on this machine to the faces Windows would use for
# them, and copies in Wine's own fonts (Marlett draws the caption's close button).
set -euo pipefail
: "${WINEPREFIX:?set WINEPREFIX to the prefix to change}"
export WINEDEBUG="${WINEDEBUG:--all}"

if [ -d /usr/share/wine/fonts ]; then
  cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/hostwick-fonts.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Written as a UTF-16 .reg file, the only form in which regedit takes the Chinese face name.
cjk_link='hex(7):'
cjk_link+=$(printf 'wqy-microhei.ttc,WenQuanYi Micro Hei\0uming.ttc,AR PL UMing CN\0\0' |
  iconv -f UTF-8 -t UTF-16LE | od -An -tx1 -v | tr -s ' \n' ',' | sed 's/^,//; s/,$//')
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes]\r\n'
  printf '"\xe5\xae\x8b\xe4\xbd\x93"="AR PL UMing CN"\r\n"SimSun"="AR PL UMing CN"\r\n\r\n'
  printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink]\r\n'
  for face in Tahoma "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "Segoe UI"; do
    printf '"%s"=%s\r\n' "$face" "$cjk_link"
  done
  printf '\r\n'
} | iconv -f UTF-8 -t UTF-16 > "$work/fonts.reg"
wine regedit /S "$work/fonts.reg"
# With --in-running-server a persistent server of the prefix holds the values for the programs
# started after; waiting for it to end would never return (testing/sandbox/wine_facts.md).
if [ "${1:-}" != "--in-running-server" ]; then
  wineserver -w
fi
