#!/usr/bin/env bash
# Runs a command in a private mount namespace (and optionally a private network namespace), so
# that a test can change what /etc/hosts, the CA bundle or a folder look like without touching
# this machine.
#
# Usage: enter.sh [options] [--] COMMAND [ARG...]
#   --net                 also a private network namespace, with only the loopback device, up
#   --trust-ca CA.pem     the system CA bundle (/etc/ssl/certs/ca-certificates.crt, which Wine's
#                         crypt32 reads for its trusted roots) is replaced, for COMMAND only, by
#                         a copy that also trusts CA.pem; may be given more than once
#   --hosts FILE          FILE is bind-mounted over /etc/hosts
#   --tmpfs DIR:SIZE      a tmpfs of SIZE (e.g. 64k, 2m) is mounted on DIR, which must exist;
#                         e.g. a tiny one to make a disk full; may be given more than once
#   --bind SRC:DEST       SRC is bind-mounted over DEST; may be given more than once
#   --shared-wineserver   keep using the wineserver of the calling session (see below)
#   --limit SECONDS       COMMAND is ended after this long (default: $HOSTWICK_TEST_LIMIT, which
#                         the CMake helpers set a little inside the test's CTest timeout, or 100)
#
# COMMAND's output goes to a file and is shown once COMMAND and its wineserver have ended, so
# that no Wine process holds the caller's pipe (CTest's) open; a COMMAND ended at its limit still
# shows what it printed. The private wineserver is stopped on every way out, from a trap.
#
# Wine opens files and makes sockets in its wineserver, so a wineserver started outside would
# not see these mounts or this network. Unless --shared-wineserver is given, the folder where
# clients find the wineserver of WINEPREFIX (default ~/.wine) is hidden under an empty tmpfs:
# /tmp/.wine-<uid> for upstream Wine, and ${TMPDIR:-/tmp}/<name in $WINEPREFIX/wineserver> for
# Debian's. The first wine command inside then starts its own wineserver for the same prefix,
# and enter.sh stops it ("wineserver -k") when COMMAND ends. Tests that use this should not run
# at the same time as each other (CTest RESOURCE_LOCK), as both would save the prefix's registry.
#
# Wine 8 facts that shape the tests run in here (measured):
# - Its cmd.exe ignores the AutoRun values under HKCU/HKLM\Software\Microsoft\Command Processor,
#   so that cmd /d keeps them out can only be checked on the command line cmd is given.
# - Told to load cmd.exe as native (WINEDLLOVERRIDES cmd.exe=n), it refuses its own builtin file
#   in system32 with error 126; leave cmd.exe out of the overrides to run Wine's own.
# - Its desktop's explorer.exe works in C:\windows\system32, so a program started through the
#   shell's IShellDispatch2::ShellExecute without a folder starts there too: the folder argument
#   cannot be told apart from its absence.
# - CreateSymbolicLinkW reports success and makes nothing, and Unix symbolic links show as plain
#   files without FILE_ATTRIBUTE_REPARSE_POINT: tests of links skip under Wine.
#
# As root the namespaces are made with unshare directly; otherwise with unshare -r (a user
# namespace). Where neither is allowed, enter.sh prints why and exits with 77, the code
# CTest's SKIP_RETURN_CODE is set to in this project's tests. Otherwise it exits with
# COMMAND's status.
#
# Wine facts (Wine 8) that the end-to-end driver, which runs in here, is built around:
# - Another process cannot read a window's menu: GetSystemMenu on its window returns null, so
#   the driver learns an item's state from what choosing it does.
# - Choosing a greyed menu item with Return closes the menu without sending its command.
# - A windowed program started by a console program shares that console from the start, and
#   AttachConsole(ATTACH_PARENT_PROCESS) then fails; opening CONOUT$ works either way.
# - A child gets its parent's standard handles even when it inherits no handles, unless the
#   parent passes STARTF_USESTDHANDLES; a process started by wine from a shell has the shell's.
# - AllocConsole without a terminal makes a console whose text ReadConsoleOutputCharacterW reads
#   only when there is a display; with DISPLAY unset, reading its screen buffer fails.
set -euo pipefail

readonly SKIP=77

net=0
shared_wineserver=0
limit=${HOSTWICK_TEST_LIMIT:-100}
cas=()
hosts=""
tmpfses=()
binds=()
while [ $# -gt 0 ]; do
  case "$1" in
    --net) net=1 ;;
    --trust-ca) cas+=("$(realpath "$2")"); shift ;;
    --hosts) hosts=$(realpath "$2"); shift ;;
    --tmpfs) tmpfses+=("$2"); shift ;;
    --bind) binds+=("$2"); shift ;;
    --shared-wineserver) shared_wineserver=1 ;;
    --limit) limit="$2"; shift ;;
    --inside) break ;;
    --) shift; break ;;
    -*) echo "enter.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
  shift
done

if [ "${1:-}" = "--inside" ]; then
  shift
  # Mounts made here must not leak back to the parent namespace.
  mount --make-rprivate /
  if [ "$HOSTWICK_SANDBOX_NET" = 1 ]; then
    ip link set lo up
  fi
  if [ -n "$HOSTWICK_SANDBOX_BUNDLE" ]; then
    mount --bind "$HOSTWICK_SANDBOX_BUNDLE" /etc/ssl/certs/ca-certificates.crt
  fi
  if [ -n "$HOSTWICK_SANDBOX_HOSTS" ]; then
    mount --bind "$HOSTWICK_SANDBOX_HOSTS" /etc/hosts
  fi
  while IFS= read -r entry; do
    [ -n "$entry" ] || continue
    mount -t tmpfs -o "size=${entry##*:}" tmpfs "${entry%:*}"
  done <<<"$HOSTWICK_SANDBOX_TMPFS"
  while IFS= read -r entry; do
    [ -n "$entry" ] || continue
    mount --bind "${entry%%:*}" "${entry#*:}"
  done <<<"$HOSTWICK_SANDBOX_BINDS"
  private_wine=0
  if [ "$HOSTWICK_SANDBOX_SHARED_WINESERVER" != 1 ]; then
    while IFS= read -r server_dir; do
      [ -n "$server_dir" ] || continue
      [ -d "$server_dir" ] || mkdir -m 700 -p "$server_dir"
      mount -t tmpfs -o mode=700 tmpfs "$server_dir"
    done <<<"$HOSTWICK_SANDBOX_SERVER_DIRS"
    private_wine=1
  fi
  inside_limit=$HOSTWICK_SANDBOX_LIMIT
  unset HOSTWICK_SANDBOX_NET HOSTWICK_SANDBOX_BUNDLE HOSTWICK_SANDBOX_HOSTS \
        HOSTWICK_SANDBOX_TMPFS HOSTWICK_SANDBOX_BINDS HOSTWICK_SANDBOX_SHARED_WINESERVER \
        HOSTWICK_SANDBOX_SERVER_DIRS HOSTWICK_SANDBOX_LIMIT
  output=$(mktemp "${TMPDIR:-/tmp}/hostwick-sandbox-output.XXXXXX")
  finish() {
    local status=$?
    trap - EXIT
    if [ "$private_wine" = 1 ] && command -v wineserver >/dev/null; then
      wineserver -k >/dev/null 2>&1 || true
    fi
    cat "$output"
    rm -f "$output"
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
      echo "enter.sh: the command was still running after its limit of $inside_limit s and" \
           "was ended; what it printed until then is above" >&2
    fi
    exit "$status"
  }
  trap finish EXIT
  trap 'exit 143' TERM INT
  timeout -k 5 "$inside_limit" "$@" >"$output" 2>&1 </dev/null
  exit 0
fi

if [ $# -eq 0 ]; then
  echo "usage: enter.sh [options] [--] COMMAND [ARG...]" >&2
  exit 2
fi

flags=(-m)
[ "$net" = 1 ] && flags+=(-n)
if ! command -v unshare >/dev/null; then
  echo "SKIP: unshare is not installed (util-linux), so no private namespace can be made" >&2
  exit $SKIP
fi
if [ "$(id -u)" -ne 0 ]; then
  flags=(-r "${flags[@]}")
fi
if ! unshare "${flags[@]}" true 2>/dev/null; then
  echo "SKIP: this system does not allow private namespaces (unshare ${flags[*]} was refused)" >&2
  exit $SKIP
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/hostwick-sandbox.XXXXXX")
trap 'rm -rf "$work"' EXIT
bundle=""
if [ ${#cas[@]} -gt 0 ]; then
  bundle="$work/ca-certificates.crt"
  cat /etc/ssl/certs/ca-certificates.crt "${cas[@]}" >"$bundle"
fi

# Where clients of this prefix look for its wineserver.
server_dirs="/tmp/.wine-$(id -u)"
prefix=${WINEPREFIX:-$HOME/.wine}
if [ "$shared_wineserver" != 1 ] && command -v wineserver >/dev/null && [ -d "$prefix" ]; then
  if [ ! -e "$prefix/wineserver" ]; then
    # Debian's wineserver names its folder in this file when it first starts; a name made
    # inside the namespace would be shared with the outside.
    WINEPREFIX=$prefix wineserver -p0 >/dev/null 2>&1 || true
    WINEPREFIX=$prefix wineserver -w >/dev/null 2>&1 || true
  fi
  if [ -r "$prefix/wineserver" ]; then
    name=$(head -n1 "$prefix/wineserver")
    case "$name" in
      */*|"") ;;
      *) server_dirs+=$'\n'"${TMPDIR:-/tmp}/$name" ;;
    esac
  fi
fi

export HOSTWICK_SANDBOX_SERVER_DIRS=$server_dirs
export HOSTWICK_SANDBOX_NET=$net
export HOSTWICK_SANDBOX_BUNDLE=$bundle
export HOSTWICK_SANDBOX_HOSTS=$hosts
export HOSTWICK_SANDBOX_TMPFS=$(printf '%s\n' "${tmpfses[@]+"${tmpfses[@]}"}")
export HOSTWICK_SANDBOX_BINDS=$(printf '%s\n' "${binds[@]+"${binds[@]}"}")
export HOSTWICK_SANDBOX_SHARED_WINESERVER=$shared_wineserver
export HOSTWICK_SANDBOX_LIMIT=$limit
status=0
unshare "${flags[@]}" bash "$(realpath "$0")" --inside "$@" || status=$?
exit "$status"
