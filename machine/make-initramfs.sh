#!/usr/bin/env bash
# Packs the test machine's initramfs: busybox, the given programs with the
# shared libraries they load, the setcap, setpriv and inb tools, the
# console's keymap tools with the keymap line shipped with lptwatch and a
# keymap as Debian's console-setup makes it, the kernel's parallel-port
# modules, the helpers that hold the port and try to take a descriptor, and
# strace to count the system calls of lptwatch's loop, and the guest scripts.
#   make-initramfs.sh OUT LPTWATCH DENY_IOPERM GUEST_DIR KEYMAP MODULES HOLD_PORT TAKE_DESCRIPTOR [DEMO_DIR]
# DENY_IOPERM, MODULES, HOLD_PORT and TAKE_DESCRIPTOR may be empty, to leave
# them out. DEMO_DIR's files go to /demo, with outb, for the demo's boot
# (rdinit=/demo/init).
set -euo pipefail
out=$1 lptwatch=$2 deny_ioperm=$3 guest=$4 keymap=$5
modules=$6 hold_port=$7 take_descriptor=$8 demo=${9-}

# setcap and setpriv live in the system folders, off a normal user's PATH.
PATH=$PATH:/usr/sbin:/sbin
for tool in busybox setcap setpriv inb loadkeys dumpkeys ckbcomp strace; do
  command -v "$tool" >/dev/null || {
    echo "make-initramfs: '$tool' is missing; install with scripts/install-packages.sh vm" >&2
    exit 1
  }
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
# A normal user must be able to look up the root folder.
chmod 0755 "$root"
mkdir -p "$root"/{bin,dev,proc,sys,tmp,etc}
chmod 1777 "$root/tmp"

busybox=$(command -v busybox)
cp "$busybox" "$root/bin/busybox"
for applet in $(busybox --list); do
  [ "$applet" = busybox ] || ln -sf busybox "$root/bin/$applet"
done

# A program and every shared library it loads, at the paths the loader expects.
install_program() {
  # Not through a busybox applet's link of the same name, into busybox itself.
  rm -f "$root/bin/$2"
  cp "$1" "$root/bin/$2"
  for library in $(ldd "$1" | grep -o '/[^ ]*'); do
    mkdir -p "$root$(dirname "$library")"
    cp -L "$library" "$root$library"
  done
}
install_program "$lptwatch" lptwatch
cp "$root/bin/lptwatch" "$root/bin/lptwatch-cap"
cp "$root/bin/lptwatch" "$root/bin/lptwatch-suid"
chmod 4755 "$root/bin/lptwatch-suid"
cp "$root/bin/lptwatch" "$root/bin/lptwatch-sgid"
chmod 2755 "$root/bin/lptwatch-sgid"
[ -z "$deny_ioperm" ] || install_program "$deny_ioperm" deny-ioperm
[ -z "$hold_port" ] || install_program "$hold_port" hold-port
[ -z "$take_descriptor" ] || install_program "$take_descriptor" take-descriptor
# A copy whose file capability is permitted but not made effective.
cp "$root/bin/lptwatch" "$root/bin/lptwatch-permitted"
# Loaded by the agent with insmod, in this order.
if [ -n "$modules" ]; then
  mkdir -p "$root/modules"
  for module in parport parport_pc ppdev; do
    install -m 0644 "$modules/$module.ko" "$root/modules/$module.ko"
  done
fi
install_program "$(command -v setcap)" setcap
install_program "$(command -v inb)" inb
# util-linux's, which can drop a capability from the bounding set; busybox's cannot.
install_program "$(command -v setpriv)" setpriv
install_program "$(command -v loadkeys)" loadkeys
install_program "$(command -v dumpkeys)" dumpkeys
install_program "$(command -v strace)" strace
install -D -m 0644 "$keymap" "$root/usr/share/lptwatch/$(basename "$keymap")"
ckbcomp us >"$root/etc/console-setup-us.kmap"

# lpuser is in group lp, which Debian's udev rules give /dev/parportN; user is
# not; other runs no lptwatch, and tries to take a running one's descriptor.
printf '%s\n' root:x:0:0::/:/bin/sh user:x:1000:1000::/tmp:/bin/sh \
  lpuser:x:1001:1001::/tmp:/bin/sh other:x:1002:1002::/tmp:/bin/sh >"$root/etc/passwd"
printf '%s\n' root:x:0: lp:x:7:lpuser user:x:1000: lpuser:x:1001: other:x:1002: >"$root/etc/group"
install -m 0755 "$guest/init" "$root/init"
install -m 0755 "$guest/agent" "$root/agent"
install -m 0755 "$guest/console" "$root/console"
if [ -n "$demo" ]; then
  install_program "$(command -v outb)" outb
  install -D -m 0755 -t "$root/demo" "$demo"/*
fi

# Every file root's, whoever packs it.
(cd "$root" && find . | busybox cpio -o -H newc -R 0:0 2>/dev/null) | gzip -1 >"$out.part"
mv "$out.part" "$out"
