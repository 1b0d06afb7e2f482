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
#
# Wine opens files in its wineserver, so a wineserver started outside would not see these
# mounts. Unless --shared-wineserver is given, the namespace gets an empty /tmp/.wine-<uid>,
# so the first wine command inside starts its own wineserver (with the same WINEPREFIX), and
# enter.sh stops that wineserver ("wineserver -k") when COMMAND ends.
#
# As root the namespaces are made with unshare directly; otherwise with unshare -r (a user
# namespace). Where neither is allowed, enter.sh prints why and exits with 77, the code
# CTest's SKIP_RETURN_CODE is set to in this project's tests. Otherwise it exits with
# COMMAND's status.
set -euo pipefail

readonly SKIP=77

net=0
shared_wineserver=0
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
  while IFS= read -r spec; do
    [ -n "$spec" ] || continue
    mount -t tmpfs -o "size=${spec##*:}" tmpfs "${spec%:*}"
  done <<<"$HOSTWICK_SANDBOX_TMPFS"
  while IFS= read -r spec; do
    [ -n "$spec" ] || continue
    mount --bind "${spec%%:*}" "${spec#*:}"
  done <<<"$HOSTWICK_SANDBOX_BINDS"
  private_wine=0
  if [ "$HOSTWICK_SANDBOX_SHARED_WINESERVER" != 1 ]; then
    server_dir="/tmp/.wine-$(id -u)"
    mkdir -p "$server_dir"
    mount -t tmpfs -o mode=700 tmpfs "$server_dir"
    private_wine=1
  fi
  unset HOSTWICK_SANDBOX_NET HOSTWICK_SANDBOX_BUNDLE HOSTWICK_SANDBOX_HOSTS \
        HOSTWICK_SANDBOX_TMPFS HOSTWICK_SANDBOX_BINDS HOSTWICK_SANDBOX_SHARED_WINESERVER
  status=0
  "$@" || status=$?
  if [ "$private_wine" = 1 ] && command -v wineserver >/dev/null; then
    wineserver -k >/dev/null 2>&1 || true
  fi
  exit "$status"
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

export HOSTWICK_SANDBOX_NET=$net
export HOSTWICK_SANDBOX_BUNDLE=$bundle
export HOSTWICK_SANDBOX_HOSTS=$hosts
export HOSTWICK_SANDBOX_TMPFS=$(printf '%s\n' "${tmpfses[@]+"${tmpfses[@]}"}")
export HOSTWICK_SANDBOX_BINDS=$(printf '%s\n' "${binds[@]+"${binds[@]}"}")
export HOSTWICK_SANDBOX_SHARED_WINESERVER=$shared_wineserver
status=0
unshare "${flags[@]}" bash "$(realpath "$0")" --inside "$@" || status=$?
exit "$status"
