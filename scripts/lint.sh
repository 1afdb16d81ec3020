#!/usr/bin/env bash
# The static gates over a configured build tree (default: build): every
# tracked C++ file formatted as .clang-format says, shellcheck over every
# tracked shell script, then clang-tidy (checks in .clang-tidy) and cppcheck
# over every file the build compiles, each with the flags it is compiled with.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format --dry-run --Werror

# Every tracked shell script: those named .sh and those whose first line
# starts a shell; each one's sourced files followed from its own folder.
mapfile -t shell_scripts < <(
  git ls-files -z | xargs -0 awk 'FNR == 1 { if (FILENAME ~ /\.sh$/ || /^#!.*[\/ ](ba)?sh( |$)/) print FILENAME; nextfile }')
shellcheck --external-sources --source-path=SCRIPTDIR "${shell_scripts[@]}"

report=$build/clang-tidy-report
run-clang-tidy -quiet -j "$jobs" -p "$build" '\.cpp$' >"$report" 2>&1 || {
  grep -v '^clang-tidy-[0-9]* \|warnings generated\|^Suppressed \|^Use -header-filter' \
    "$report" >&2
  echo "lint: clang-tidy found the faults above" >&2
  exit 1
}

cppcheck --project="$build/compile_commands.json" --std=c++20 --library=posix \
  --library=googletest --enable=warning,style,performance,portability --inline-suppr \
  --error-exitcode=1 --quiet -j "$jobs" --platform=unix64
