# One-line explanations, instead of a failure deep inside a later step, when this machine lacks
# something the scripts cannot install. Sourced by the scripts beside it.

# Ends the script unless Wine is there to run Hostwick.exe.
hostwick_require_wine() {
  if ! command -v wine >/dev/null || ! command -v wineserver >/dev/null; then
    echo "$(basename "$0") needs Wine (Debian's wine and wine64 packages) to run Hostwick.exe, and it is not installed." >&2
    exit 1
  fi
}

# Ends the script unless it can make the private mount and network namespaces of the sandbox.
hostwick_require_namespaces() {
  local flags=(-m -n)
  [ "$(id -u)" -eq 0 ] || flags=(-r "${flags[@]}")
  if ! command -v unshare >/dev/null || ! unshare "${flags[@]}" true 2>/dev/null; then
    echo "$(basename "$0") needs root or unprivileged user namespaces (unshare -r) for its sandbox, and this system allows neither." >&2
    exit 1
  fi
}

# Makes each named variable that holds a relative path absolute against the caller's working
# folder, so that it names the same thing after the script changes folder.
hostwick_absolute_paths() {
  local name
  for name in "$@"; do
    if [ -n "${!name:-}" ]; then
      printf -v "$name" '%s' "$(realpath -m -- "${!name}")"
      export "${name?}"
    fi
  done
}
