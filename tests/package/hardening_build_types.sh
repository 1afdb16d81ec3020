#!/usr/bin/env bash
# The hardening belongs to the project's build, not to a preset: lptwatch
# built from a plain `cmake -S . -B DIR`, as a Debug build (no optimisation of
# its own) and with a build type of the user's own that sets no flags, is as
# hardened as the shipped one.
# Usage: hardening_build_types.sh SOURCE_DIR
set -euo pipefail
source_tree=$1
here=$(dirname "$0")
# shellcheck source=common.sh
. "$here/common.sh"

make_work_folder

for build_type in "" Debug None; do
  tree=$work/build${build_type:+-$build_type}
  {
    cmake -S "$source_tree" -B "$tree" ${build_type:+-DCMAKE_BUILD_TYPE=$build_type} \
      -DLPTWATCH_BUILD_TESTS=OFF &&
      cmake --build "$tree" --target lptwatch
  } >"$work/log" 2>&1 || fail "the build '${build_type:-plain}' failed: $(cat "$work/log")"
  echo "build type '${build_type:-(none)}':"
  bash "$here/hardening.sh" "$tree/lptwatch"
done
