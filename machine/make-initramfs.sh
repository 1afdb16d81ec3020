#!/usr/bin/env bash
# Packs the initramfs of the emulated PC (pc.cfg) for the tests or for the
# demo. Both get busybox, lptwatch with the shared libraries it loads, and
# guest/common. The tests add copies of lptwatch to be given a capability,
# set-user-ID and set-group-ID bits, the kernel's parallel-port modules, the
# setcap, setpriv, inb and outb tools, the console's keymap tools with the keymap
# line shipped with lptwatch and a keymap as Debian's console-setup makes it,
# strace to count the system calls of lptwatch's loop, the users the cases
# run as, their helper programs and guest/tests. The demo adds outb and
# guest/demo.
#   make-initramfs.sh --for tests|demo --output FILE --lptwatch PROGRAM
#                     [--modules DIR] [--keymap FILE] [--program NAME=PROGRAM]...
# --modules (the fetched kernel's, see fetch-kernel.sh) and --keymap are
# for the tests alone, and needed by them; each --program, for the tests
# alone, goes to /bin/NAME.
set -euo pipefail
here=$(dirname "$0")

usage() {
  echo "usage: make-initramfs.sh --for tests|demo --output FILE --lptwatch PROGRAM" \
    "[--modules DIR] [--keymap FILE] [--program NAME=PROGRAM]..." >&2
  exit 2
}
role='' out='' lptwatch='' modules='' keymap=''
programs=()
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case $1 in
    --for) role=$2 ;;
    --output) out=$2 ;;
    --lptwatch) lptwatch=$2 ;;
    --modules) modules=$2 ;;
    --keymap) keymap=$2 ;;
    --program)
      case $2 in
        ?*=?*) programs+=("$2") ;;
        *) usage ;;
      esac ;;
    *) usage ;;
  esac
  shift 2
done
if [ -z "$out" ] || [ -z "$lptwatch" ]; then
  usage
fi
case $role in
  tests)
    if [ -z "$modules" ] || [ -z "$keymap" ]; then
      usage
    fi ;;
  demo)
    if [ -n "$modules" ] || [ -n "$keymap" ] || [ ${#programs[@]} -gt 0 ]; then
      usage
    fi ;;
  *) usage ;;
esac

tools=(busybox)
case $role in
  tests) tools+=(setcap setpriv inb outb loadkeys dumpkeys ckbcomp strace) ;;
  demo) tools+=(outb) ;;
esac
# setcap and setpriv live in the system folders, off a normal user's PATH.
PATH=$PATH:/usr/sbin:/sbin
for tool in "${tools[@]}"; do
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
install -m 0755 -t "$root/bin" "$here"/guest/common/*

install_for_tests() {
  cp "$root/bin/lptwatch" "$root/bin/lptwatch-cap"
  cp "$root/bin/lptwatch" "$root/bin/lptwatch-suid"
  chmod 4755 "$root/bin/lptwatch-suid"
  cp "$root/bin/lptwatch" "$root/bin/lptwatch-sgid"
  chmod 2755 "$root/bin/lptwatch-sgid"
  # A copy whose file capability is permitted but not made effective.
  cp "$root/bin/lptwatch" "$root/bin/lptwatch-permitted"
  local program
  for program in ${programs[@]+"${programs[@]}"}; do
    install_program "${program#*=}" "${program%%=*}"
  done
  # Loaded by the agent with insmod, in this order.
  mkdir -p "$root/modules"
  local module
  for module in parport parport_pc ppdev; do
    install -m 0644 "$modules/$module.ko" "$root/modules/$module.ko"
  done
  install_program "$(command -v setcap)" setcap
  install_program "$(command -v inb)" inb
  install_program "$(command -v outb)" outb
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
  install -m 0755 -t "$root" "$here"/guest/tests/*
}

install_for_demo() {
  install_program "$(command -v outb)" outb
  install -m 0755 -t "$root" "$here"/guest/demo/*
}

"install_for_$role"

# Every file root's, whoever packs it.
(cd "$root" && find . | busybox cpio -o -H newc -R 0:0 2>/dev/null) | gzip -1 >"$out.part"
mv "$out.part" "$out"
