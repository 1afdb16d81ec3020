#!/usr/bin/env bash
# The disk of the system test's machine: Debian 12 as a user installs it, from
# Debian's archive, booting through Debian's signed shim, GRUB and kernel.
# mmdebstrap makes the tree, where a hook makes the disk from it
# (assemble-disk.sh) while its files still read as root's: for a user other
# than root in a user namespace (its unshare mode), for root as root (its
# root mode) in a mount namespace of its own, private, so that what it mounts
# in the tree is never seen in the system's. The disk is kept in CACHE_DIR,
# and made again only when these scripts change.
# Where this system cannot make it (for root no private mount namespace, for
# another user no user namespace or no subordinate ids), it says in one line
# what is missing and how to get it, leaves that line in CACHE_DIR/disk.unmade
# for the machines' tests (with-disk.sh), and ends with ctest's status for a
# test not run, 77.
# Usage: build-image.sh CACHE_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=$1
disk=$cache/disk.img
unmade=$cache/disk.unmade
# sfdisk, mkfs.fat and mke2fs are in /usr/sbin, which a user's PATH leaves out.
export PATH=$PATH:/usr/sbin:/sbin
recipe=$(cat "$here/build-image.sh" "$here/assemble-disk.sh" | sha256sum | cut -d' ' -f1)
mkdir -p "$cache"
if [ -f "$disk" ] && [ "$(cat "$cache/disk.recipe" 2>/dev/null)" = "$recipe" ]; then
  rm -f "$unmade"
  echo "build-image: $disk is up to date"
  exit 0
fi

not_made() {
  echo "the system test's disk cannot be made here: $1" | tee "$unmade" >&2
  exit 77
}

# What the build needs, asked before mmdebstrap's download. Root needs no user
# namespace (a chroot can never make one), only a mount namespace private to
# the build, which a chroot whose root is not a mount point cannot have. A
# user other than root needs mmdebstrap's user namespace, then the ranges of
# ids that the namespace's users are given.
if [ "$(id -u)" = 0 ]; then
  build=(unshare --mount --propagation private -- mmdebstrap --mode=root)
  if ! refusal=$(unshare --mount --propagation private true 2>&1); then
    not_made "no private mount namespace can be made (${refusal##*: }), in which root's build mounts what mmdebstrap\
 mounts in the tree: run the test as root where it may make one (CAP_SYS_ADMIN), in a chroot only with its root a\
 mount point (mount --bind DIR DIR before chroot DIR)"
  fi
else
  build=(mmdebstrap --mode=unshare)
  user=$(id -un)
  if ! refusal=$(unshare --user true 2>&1); then
    not_made "no user namespace can be made for user $user (${refusal##*: }), in which mmdebstrap makes the disk for\
 a user other than root: run the test as root, or outside any chroot or container that forbids them, on a kernel\
 whose user.max_user_namespaces is above 0"
  fi
  has_range() { awk -F: -v user="$user" '$1 == user { found = 1 } END { exit !found }' "$1" 2>/dev/null; }
  if ! has_range /etc/subuid || ! has_range /etc/subgid; then
    # 65536 ids past every range given so far, from 100000 on as useradd gives
    # them: free, whatever gaps there are.
    first=$(awk -F: 'BEGIN { next_free = 100000 } NF >= 3 && $2 + $3 > next_free { next_free = $2 + $3 }
      END { print next_free }' /etc/subuid /etc/subgid 2>/dev/null || echo 100000)
    range=$first-$((first + 65535))
    not_made "user $user has no subordinate ids in /etc/subuid and /etc/subgid, which mmdebstrap needs without root:\
 add them as root (usermod --add-subuids $range --add-subgids $range $user), or run the test as root"
  fi
fi

# The hook runs as root of mmdebstrap's namespace, which for a user other than
# root is the first of the user's subordinate ids: it may enter neither the
# user's home nor a folder private to the user. It runs from, and makes the
# disk in, a folder of its own in TMPDIR, open to all as /tmp is and sticky
# as /tmp is, so that only a file's owner and the folder's may take it away.
shared=$(mktemp -d)
chmod 1777 "$shared"
cp "$here/assemble-disk.sh" "$shared/"
# Whatever the hook left there (it removes its copy of the tree unless it is
# killed) belongs to the namespace's root, which alone can remove it.
remove_shared() {
  rm -rf "$shared" 2>/dev/null || {
    # shellcheck disable=SC2016 # the inner shell's $1
    mmdebstrap --unshare-helper sh -c 'rm -rf "$1"/tree.*' remove "$shared"
    rm -rf "$shared"
  }
}
trap remove_shared EXIT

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
  --customize-hook="\"$shared/assemble-disk.sh\" \"\$1\" \"$shared/disk.img\""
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
"${build[@]}" --variant=minbase --format=null --include="$packages" \
  "${customize[@]}" bookworm /dev/null "${sources[@]}"
mv "$shared/disk.img" "$disk"
echo "$recipe" >"$cache/disk.recipe"
rm -f "$unmade"
echo "build-image: made $disk"
