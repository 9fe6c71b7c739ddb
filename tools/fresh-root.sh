#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Syrel developers
# Runs a command in a minimal Debian made afresh (debootstrap --variant=minbase),
# with a copy of this checkout in /src: what a user's new machine holds, and
# nothing that a developer's or a build machine's image added. The command
# runs as root in /src, in mount and process namespaces of its own: whatever
# it starts ends with it, and the root is removed afterwards.
#   tools/fresh-root.sh RELEASE COMMAND...     RELEASE: bookworm or trixie (12 or 13)
# e.g.  tools/fresh-root.sh trixie bash tools/dev.sh run
# Needs root and debootstrap (installed when missing) on a Debian host.
#   SYREL_ROOTS       where roots are made and packages kept (/var/tmp/syrel-roots)
#   SYREL_KEEP_ROOT=1 leave the root in place, to look into it afterwards
#   SYREL_REUSE_ROOT=DIR  work again in a root kept so (not fresh any more:
#                     for a second look only), with the checkout copied anew
# Downloaded packages are kept per release in $SYREL_ROOTS/apt-RELEASE, so a
# second run fetches nothing again; every run still installs everything.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ $# -ge 2 ] || { echo "usage: $0 bookworm|trixie COMMAND..." >&2; exit 2; }
case "$1" in
  12 | bookworm) release=bookworm ;;
  13 | trixie) release=trixie ;;
  *) echo "fresh-root: unknown release $1 (bookworm or trixie)" >&2; exit 2 ;;
esac
shift
[ "$(id -u)" -eq 0 ] || { echo "fresh-root: needs root (debootstrap, chroot, mounts)" >&2; exit 1; }

if [ -z "${SYREL_IN_FRESH_NAMESPACE:-}" ]; then
  if ! command -v debootstrap >/dev/null; then
    apt-get -o DPkg::Lock::Timeout=900 update -q
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends debootstrap
  fi
  roots=${SYREL_ROOTS:-/var/tmp/syrel-roots}
  mkdir -p "$roots/apt-$release"
  if [ -n "${SYREL_REUSE_ROOT:-}" ]; then
    root=$SYREL_REUSE_ROOT
    [ -x "$root/bin/bash" ] || { echo "fresh-root: $root is no root" >&2; exit 1; }
  else
    root=$(mktemp -d "$roots/$release.XXXXXX")
    chmod 0755 "$root"
    cleanup() { [ -n "${SYREL_KEEP_ROOT:-}" ] && echo "fresh-root: kept $root" >&2 || rm -rf --one-file-system "$root"; }
    trap cleanup EXIT
    echo "fresh-root: making a minimal $release in $root"
    debootstrap --variant=minbase --cache-dir="$roots/apt-$release" "$release" "$root" >"$root.log" 2>&1 ||
      { tail -20 "$root.log" >&2; rm -f "$root.log"; exit 1; }
    rm -f "$root.log"
  fi
  # The checkout as git knows it (untracked files a developer has not ignored
  # included), without its build folders.
  # In a root used again, only the files that changed are copied, with the
  # time of the copy: a file's own older time would leave its build stale.
  src=$root/src
  [ -z "${SYREL_REUSE_ROOT:-}" ] || src=$root/src.new
  mkdir -p "$src"
  if git -C "$here" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$here" && git ls-files -z -c -o --exclude-standard | xargs -0 -r stat --printf '%n\0' 2>/dev/null |
      tar --null -T - -cf -) | tar -C "$src" -xf -
  else
    tar -C "$here" --exclude='./build*' -cf - . | tar -C "$src" -xf -
  fi
  if [ "$src" != "$root/src" ]; then
    (cd "$src" && find . -type f -print0) | while IFS= read -r -d '' f; do
      cmp -s "$src/$f" "$root/src/$f" || install -D -m "$(stat -c %a "$src/$f")" "$src/$f" "$root/src/$f"
    done
    rm -rf "$src"
  fi
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  # A root has no init: daemons a package would start at install stay down.
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d" && chmod 0755 "$root/usr/sbin/policy-rc.d"
  status=0
  SYREL_IN_FRESH_NAMESPACE=1 SYREL_FRESH_ROOT=$root SYREL_APT_ARCHIVE=$roots/apt-$release \
    unshare --mount --pid --fork --kill-child --propagation private bash "${BASH_SOURCE[0]}" "$release" "$@" || status=$?
  exit "$status"
fi

# Inside the namespaces: the root gets the machine's devices, a /proc of its
# own process namespace, a /run as at boot and the kept packages.
root=$SYREL_FRESH_ROOT
# Its / a mount point, as on a machine, so that what it runs may make mount
# namespaces of its own.
mount --bind "$root" "$root"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
mount --make-rslave "$root/sys"
mount -t tmpfs -o mode=0755 tmpfs "$root/run"
mount --bind "$SYREL_APT_ARCHIVE" "$root/var/cache/apt/archives"
mkdir -p "$root/run/lock" "$root/var/cache/apt/archives/partial"
# A clean environment, but for CI's flag and the project's own settings
# (not its host folders).
pass=(CI="${CI:-}" TERM="${TERM:-dumb}")
for name in $(compgen -e); do
  case "$name" in SYREL_IN_FRESH_NAMESPACE | SYREL_FRESH_ROOT | SYREL_APT_ARCHIVE | SYREL_ROOTS | SYREL_*_BUILD | SYREL_BUILD) ;; SYREL_*) pass+=("$name=${!name}") ;; esac
done
exec chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  HOME=/root LANG=C.UTF-8 "${pass[@]}" SYREL_FRESH_RELEASE="$release" /bin/bash -c 'cd /src && exec "$@"' fresh-root "$@"
