#!/usr/bin/env bash
# Shows lptwatch at work on a machine without a parallel port: builds it,
# boots the emulated PC that the tests boot (machine/, QEMU and a Debian
# kernel) with its terminal line on this terminal, and runs the binary just
# built there as a login would, while the port's data register counts up.
# Ends with lptwatch's exit status, or 3 when the PC is switched off before
# lptwatch ends, a status lptwatch itself never gives.
#   scripts/demo.sh [--built DIR]
# --built DIR runs the lptwatch already built in DIR instead of building one,
# with the demo's relay built beside it (demo/).
# The kernel is fetched once into LPTWATCH_VM_CACHE, by default the folder
# lptwatch/vm in the user's cache folder, which the tests use as well.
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
  build="build-program"
else
  scripts/install-packages.sh vm
fi
for program in lptwatch demo-relay; do
  if [ ! -x "$build/$program" ]; then
    echo "demo: no $program built in $build" >&2
    exit 2
  fi
done
cache=${LPTWATCH_VM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lptwatch/vm}
machine/fetch-kernel.sh "$cache"

work=$(mktemp -d)
saved_modes=$(stty -g)
# QEMU puts the terminal back as it ends; should it be killed, this does.
trap 'stty "$saved_modes"; rm -rf "$work"' EXIT
machine/make-initramfs.sh --for demo --output "$work/initramfs.gz" --lptwatch "$build/lptwatch"

echo "lptwatch on an emulated PC whose parallel port counts up once a second, on this terminal."
echo "Any key ends it (status 0); Ctrl-A then b sends the serial line's break, the break key (^C, 255)."
echo "Ctrl-A then x switches the PC off (status 3)."
# The terminal line is this terminal, shared with QEMU's monitor (Ctrl-A
# then c), with Ctrl-C a key for the guest; the control line takes the
# status lptwatch ends with. QEMU reads the keys from this terminal and
# writes to it through the demo's relay, which sees every byte the terminal
# shows: switched off, QEMU writes its last line where the cursor stands,
# most often in the middle of one of lptwatch's lines, and the relay ends
# that line first and shows nothing after it; any other way, it leaves the
# cursor at the start of a row.
set +e
qemu-system-x86_64 -nodefaults -display none -no-reboot -readconfig machine/pc.cfg \
  -kernel "$cache/vmlinuz" -initrd "$work/initramfs.gz" -append "console=ttyS0 quiet panic=-1" \
  -chardev file,id=console,path="$work/console.log" \
  -chardev stdio,id=terminal,mux=on,signal=off -mon chardev=terminal \
  -chardev file,id=control,path="$work/status" |
  "$build/demo-relay"
statuses=("${PIPESTATUS[@]}")
set -e
qemu_status=${statuses[0]}
if [ "${statuses[1]}" -ne 0 ]; then
  exit 1
fi

status=$(tr -dc 0-9 <"$work/status")
if [ -z "$status" ] && [ "$qemu_status" -eq 0 ]; then
  echo "demo: the PC was switched off before lptwatch ended" >&2
  exit 3
elif [ -z "$status" ]; then
  echo "demo: QEMU ended with status $qemu_status before lptwatch did" >&2
  exit 1
fi
echo "demo: lptwatch ended with status $status"
exit "$status"
