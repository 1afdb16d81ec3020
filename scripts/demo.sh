#!/usr/bin/env bash
# Shows lptwatch at work on a machine without a parallel port: builds it,
# boots a small emulated PC (the tests' QEMU machine and Debian kernel) with
# its serial line on this terminal, and runs the binary just built there as
# a login would, while the port's data register counts up. Ends with
# lptwatch's exit status, or 3 when the PC is switched off before lptwatch
# ends, a status lptwatch itself never gives.
#   scripts/demo.sh [--built DIR]
# --built DIR runs the lptwatch already built in DIR instead of building one;
# either way the kernel is kept in the build folder's vm-cache.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: scripts/demo.sh [--built DIR]" >&2
  exit 2
}
build=
case $# in
  0) ;;
  2) [ "$1" = --built ] || usage; build=$2 ;;
  *) usage ;;
esac
if [ ! -t 0 ] || [ ! -t 1 ]; then
  echo "demo: needs a terminal on standard input and output, to show the lines and take the keys" >&2
  exit 2
fi

if [ -z "$build" ]; then
  scripts/install-packages.sh build vm
  cmake --preset program
  cmake --build --preset program
  build=build-program
else
  scripts/install-packages.sh vm
fi
if [ ! -x "$build/lptwatch" ]; then
  echo "demo: no lptwatch built in $build" >&2
  exit 2
fi
tests/vm/fetch-kernel.sh "$build/vm-cache"

work=$(mktemp -d)
saved_modes=$(stty -g)
# QEMU puts the terminal back as it ends; should it be killed, this does.
trap 'stty "$saved_modes"; rm -rf "$work"' EXIT
tests/vm/make-initramfs.sh "$work/initramfs.gz" "$build/lptwatch" "" tests/vm/guest \
  keymap/ctrl-break.map "" "" "" demo

echo "lptwatch on an emulated PC whose parallel port counts up once a second, on this terminal."
echo "Any key ends it (status 0); Ctrl-A then b sends the serial line's break, the break key (^C, 255)."
echo "Ctrl-A then x switches the PC off (status 3)."
# ttyS0 is this terminal, shared with QEMU's monitor (Ctrl-A then c), with
# Ctrl-C a key for the guest; ttyS1 the kernel's console, kept in a log;
# ttyS2 the line the guest reports lptwatch's status on.
qemu-system-x86_64 -accel tcg -machine pc -m 256 -smp 1 -nodefaults -display none \
  -no-reboot -kernel "$build/vm-cache/vmlinuz" -initrd "$work/initramfs.gz" \
  -append "rdinit=/demo/init console=ttyS1 quiet panic=-1" \
  -chardev stdio,id=line,mux=on,signal=off -mon chardev=line \
  -device isa-serial,chardev=line,iobase=0x3f8,irq=4 \
  -chardev file,id=log,path="$work/console.log" -device isa-serial,chardev=log,iobase=0x2f8,irq=3 \
  -chardev file,id=status,path="$work/status" -device isa-serial,chardev=status,iobase=0x3e8,irq=5 \
  -chardev null,id=printer -device isa-parallel,chardev=printer,iobase=0x378,irq=7 ||
  qemu_status=$?

status=$(tr -dc 0-9 <"$work/status")
if [ -z "$status" ] && [ -z "${qemu_status-}" ]; then
  # On a line of its own: the PC may have been switched off in the middle of one.
  echo >&2
  echo "demo: the PC was switched off before lptwatch ended" >&2
  exit 3
elif [ -z "$status" ]; then
  echo "demo: QEMU ended with status $qemu_status before lptwatch did" >&2
  exit 1
fi
echo "demo: lptwatch ended with status $status"
exit "$status"
