#!/usr/bin/env bash
# The disk of the system test's machine: Debian 12 as a user installs it, from
# Debian's archive, booting through Debian's signed shim, GRUB and kernel.
# mmdebstrap makes the tree in a user namespace, where a hook makes the disk
# from it (assemble-disk.sh) while its files still read as root's; nothing
# is mounted. The disk is kept in CACHE_DIR, and made again only when these
# scripts change.
# Usage: build-image.sh CACHE_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=$1
disk=$cache/disk.img
recipe=$(cat "$here/build-image.sh" "$here/assemble-disk.sh" | sha256sum | cut -d' ' -f1)
if [ -f "$disk" ] && [ "$(cat "$cache/disk.recipe" 2>/dev/null)" = "$recipe" ]; then
  echo "build-image: $disk is up to date"
  exit 0
fi

mkdir -p "$cache"
work=$(mktemp -d "$cache/build.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A user's system: systemd with udev and a login on the serial lines, the
# signed boot chain, man-db for the manual page; mokutil tells the Secure
# Boot state as a user would ask for it.
packages=systemd,systemd-sysv,udev,kmod,login,passwd,linux-image-amd64,shim-signed
packages+=,grub-efi-amd64-signed,mokutil,man-db
# The root of the test's two users; a second serial line has a login too,
# ttyS0 being the kernel's console.
# shellcheck disable=SC2016 # each hook's $1 is mmdebstrap's, the tree's root
customize=(
  --customize-hook='echo lptwatch-system > "$1/etc/hostname"'
  --customize-hook='echo root:system-test | chroot "$1" chpasswd'
  --customize-hook='chroot "$1" useradd --create-home --shell /bin/bash watcher'
  --customize-hook='echo watcher:system-test | chroot "$1" chpasswd'
  --customize-hook='chroot "$1" systemctl enable serial-getty@ttyS1.service'
  --customize-hook="\"$here/assemble-disk.sh\" \"\$1\" \"$work/disk.img\""
)
# Debian 12's archive as this machine's apt reaches it: its own source files
# for bookworm, handed on as they are.
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  if [ -f "$file" ] && grep -q -E '^[^#]*\<bookworm\>' "$file"; then
    sources+=("$file")
  fi
done
if [ ${#sources[@]} = 0 ]; then
  echo "build-image: this machine's apt has no source for Debian 12 (bookworm)" >&2
  exit 1
fi
mmdebstrap --mode=unshare --variant=minbase --format=null --include="$packages" \
  "${customize[@]}" bookworm /dev/null "${sources[@]}"
mv "$work/disk.img" "$disk"
echo "$recipe" >"$cache/disk.recipe"
echo "build-image: made $disk"
