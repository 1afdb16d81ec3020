#!/usr/bin/env bash
# Puts a Debian kernel for the emulated PC at CACHE/vmlinuz, and its
# parallel-port modules beside it in CACHE/modules (uncompressed, since
# busybox's insmod reads no compressed module), downloading and unpacking the
# package only when they are not there yet.
#   fetch-kernel.sh CACHE [META_PACKAGE]
# META_PACKAGE (default linux-image-amd64) names the flavour; it depends on
# the versioned package that holds the kernel itself.
set -euo pipefail
cache=$1
meta=${2:-linux-image-amd64}
modules=(parport parport_pc ppdev)

cached() {
  [ -s "$cache/vmlinuz" ] || return 1
  for module in "${modules[@]}"; do
    [ -s "$cache/modules/$module.ko" ] || return 1
  done
}
cached && exit 0
mkdir -p "$cache"
# One fetch at a time: the cache is shared by every build folder.
exec 9>"$cache/.lock"
flock 9
cached && exit 0

kernel_package() {
  apt-cache depends "$meta" 2>/dev/null | sed -n 's/^ *Depends: \(linux-image-[0-9].*\)$/\1/p' | head -n 1
}

package=$(kernel_package)
if [ -z "$package" ]; then
  # A fresh machine has no package lists yet.
  if [ "$(id -u)" -ne 0 ]; then
    echo "fetch-kernel: $meta is not in the package lists; run 'apt-get update' as root" >&2
    exit 1
  fi
  apt-get update -qq
  package=$(kernel_package)
fi
if [ -z "$package" ]; then
  echo "fetch-kernel: no kernel package behind $meta in the package lists" >&2
  exit 1
fi

# Outside the cache, which may lie in a folder closed to others (a root's
# home). Run by root, apt downloads as its own user _apt, which must own the
# folder, or apt warns and downloads as root.
download=$(mktemp -d)
trap 'rm -rf "$download"' EXIT
if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
  chown _apt "$download"
fi
(cd "$download" && apt-get download -qq "$package")
dpkg-deb -x "$download"/*.deb "$download/root"
kernel=$(find "$download/root/boot" -name 'vmlinuz-*' | head -n 1)
if [ -z "$kernel" ]; then
  echo "fetch-kernel: $package holds no /boot/vmlinuz" >&2
  exit 1
fi
mkdir -p "$cache/modules"
for module in "${modules[@]}"; do
  found=$(find "$download/root/lib/modules" -name "$module.ko*" | head -n 1)
  case $found in
    *.ko) cp "$found" "$cache/modules/$module.ko.part" ;;
    *.ko.xz) xz -dc "$found" >"$cache/modules/$module.ko.part" ;;
    *)
      echo "fetch-kernel: $package holds no module $module" >&2
      exit 1 ;;
  esac
  mv "$cache/modules/$module.ko.part" "$cache/modules/$module.ko"
done
cp "$kernel" "$cache/vmlinuz.part"
mv "$cache/vmlinuz.part" "$cache/vmlinuz"
echo "fetch-kernel: $package unpacked to $cache/vmlinuz and $cache/modules"
