#!/usr/bin/env bash
# cmake --install into a DESTDIR, under several prefixes: exactly the expected
# files, with their modes, and each the one the build made.
# Usage: install_tree.sh BUILD_DIR SOURCE_DIR WITH_DOS
set -euo pipefail
build_tree=$1 source_tree=$2 with_dos=$3
. "$(dirname "$0")/common.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for prefix in usr usr/local opt/lptwatch; do
  root=$work/$prefix.root
  DESTDIR=$root cmake --install "$build_tree" --prefix "/$prefix" >"$work/log" 2>&1 ||
    fail "cmake --install --prefix /$prefix failed: $(cat "$work/log")"
  found=$(cd "$root" && find . ! -type d -printf '%M %P\n' | sort -k2)
  expected=$(expected_files "$prefix")
  [ "$found" = "$expected" ] ||
    fail "under /$prefix the installation holds"$'\n'"$found"$'\n'"instead of"$'\n'"$expected"
  check_installed_contents "$root" "$prefix" 0
  echo "ok: /$prefix"
done
