#!/usr/bin/env bash
# Installs the npm package that the DOSBox-X tests boot, at the version that
# package-lock.json pins, into the folder DIR (made when missing): npm ci,
# from the registry or npm's own cache. Nothing to do when DIR already holds
# that install.
# Usage: install-emulators.sh DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
into=$1
stamp=$into/installed-package-lock.json
if cmp -s "$here/package-lock.json" "$stamp" && [ -f "$into/node_modules/emulators/package.json" ]; then
  exit 0
fi
command -v npm >/dev/null ||
  { echo "install-emulators: npm is missing; scripts/install-packages.sh dosbox_x installs it" >&2; exit 1; }
mkdir -p "$into"
rm -f "$stamp"
cp "$here/package.json" "$here/package-lock.json" "$into/"
(cd "$into" && npm ci --no-audit --no-fund --loglevel=error)
cp "$here/package-lock.json" "$stamp"
