#!/usr/bin/env bash
# Builds Hostwick.exe twice with the release settings, from two copies of this tree in folders
# of different names, one after the other, under different time zones and locales, and fails
# unless the two programs are the same bytes: a time stamp or a folder name left in the program
# shows here.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/release_build.sh

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
epoch="$(git log -1 --format=%ct HEAD)"

# The tree as it is now, committed or not, without what git ignores (build/, say).
copy_tree() {
  mkdir -p "$1"
  git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
    [ -e "$file" ] && printf '%s\0' "$file"
  done | tar --null -T - -cf - | tar -xf - -C "$1"
}
first="$work/a"
second="$work/the-second-copy/of-hostwick"
copy_tree "$first"
copy_tree "$second"

echo "Building Hostwick.exe twice with the release settings"
TZ=UTC LC_ALL=C hostwick_release_build "$first" "$epoch" >/dev/null
TZ=Asia/Shanghai LC_ALL=C.UTF-8 hostwick_release_build "$second" "$epoch" >/dev/null

one="$first/build/windows-release/app/Hostwick.exe"
two="$second/build/windows-release/app/Hostwick.exe"
sha256sum "$one" "$two"
if ! cmp -s "$one" "$two"; then
  echo "The two builds differ, in $(cmp -l "$one" "$two" | wc -l) bytes; the first (offset, octal bytes):" >&2
  cmp -l "$one" "$two" | head -n 10 >&2 || true
  exit 1
fi
echo "The two builds are the same bytes."
