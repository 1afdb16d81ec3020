#!/usr/bin/env bash
# Builds everything and runs every test and every quality gate: the one
# command CI runs. With --fast: only the ordinary build and its tests, for
# everyday work. CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL, when
# set, say how many jobs to use (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1-}" in
  "" | --fast) ;;
  *) echo "usage: scripts/test.sh [--fast]" >&2; exit 2 ;;
esac
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

scripts/install-packages.sh
cmake --preset default
cmake --build --preset default
if [ "${1-}" = --fast ]; then
  exec ctest --preset fast
fi
ctest --preset default

scripts/lint.sh build

# The sanitizers write their reports where the test preset "sanitize" tells
# them to, so that one from a program a test started fails the run as well.
cmake --preset sanitize
cmake --build --preset sanitize
reports=build-sanitize/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
ctest --preset sanitize
if [ -n "$(ls -A "$reports")" ]; then
  cat "$reports"/* >&2
  echo "test: the sanitizers reported the faults above" >&2
  exit 1
fi
