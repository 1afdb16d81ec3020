#!/usr/bin/env bash
# Runs the system test's machines, COMMAND, on the disk DISK; where
# build-image.sh could not make DISK here it left why beside it, in
# disk.unmade, and the machines are not run either: that line again, and
# ctest's status for a test not run, 77.
# Usage: with-disk.sh DISK COMMAND...
set -euo pipefail
unmade=$(dirname "$1")/disk.unmade
if [ -f "$unmade" ]; then
  cat "$unmade" >&2
  exit 77
fi
shift
exec "$@"
