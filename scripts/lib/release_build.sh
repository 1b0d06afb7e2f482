# Builds Hostwick.exe the way a release is built: the windows-release preset, reproducibly.
# Sourced by scripts/release and scripts/test.d/10-reproducible-release.sh.

# The packages a release build needs.
HOSTWICK_RELEASE_PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix git)

# hostwick_release_build SOURCE EPOCH
# Builds the program from the tree at SOURCE with SOURCE_DATE_EPOCH=EPOCH (seconds since 1970,
# the commit's time); the result is SOURCE/build/windows-release/app/Hostwick.exe.
hostwick_release_build() {
  local source="$1" epoch="$2"
  (
    cd "$source"
    export SOURCE_DATE_EPOCH="$epoch"
    cmake --preset windows-release --log-level=WARNING >/dev/null
    cmake --build --preset windows-release
  )
}
