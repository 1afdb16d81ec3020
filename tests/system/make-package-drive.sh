#!/usr/bin/env bash
# The drive the package comes to the system test's machine on: the build's
# Debian package, made by cpack as for a release, on an ext4 file system
# made by mke2fs from a folder (nothing mounted).
# Usage: make-package-drive.sh BUILD_DIR DRIVE
set -euo pipefail
# mke2fs is in /usr/sbin, which a user's PATH leaves out.
export PATH=$PATH:/usr/sbin:/sbin
build_tree=$1 drive=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build_tree/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/log" 2>&1 || {
  cat "$work/log" >&2
  exit 1
}
mkdir "$work/drive"
mv "$work"/out/lptwatch_*.deb "$work/drive/"
rm -f "$drive"
mke2fs -q -t ext4 -d "$work/drive" "$drive" 16M
echo "make-package-drive: $(ls "$work/drive") on $drive"
