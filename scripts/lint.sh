#!/usr/bin/env bash
# The static gates over a configured build tree (default: build): every
# tracked C++ file formatted as .clang-format says, then clang-tidy (checks
# in .clang-tidy) and cppcheck over every file the build compiles, each with
# the flags it is compiled with.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format --dry-run --Werror

# clang knows the DOS build's -mpreferred-stack-boundary=2 (a 4-byte stack
# alignment) only by another name; every other flag it takes as g++ does.
database=$build/clang-tidy
mkdir -p "$database"
sed 's/-mpreferred-stack-boundary=2/-mstack-alignment=4/g' \
  "$build/compile_commands.json" >"$database/compile_commands.json"
run-clang-tidy -quiet -j "$jobs" -p "$database" '\.cpp$' >"$database/report" 2>&1 || {
  grep -v '^clang-tidy-[0-9]* \|warnings generated\|^Suppressed \|^Use -header-filter' \
    "$database/report" >&2
  echo "lint: clang-tidy found the faults above" >&2
  exit 1
}

# The DOS build is 32-bit code (-m16 changes only the instruction
# encoding), so its files are analysed for a 32-bit data model.
cppcheck_options=(--project="$build/compile_commands.json" --std=c++20 --library=posix
  --library=googletest --enable=warning,style,performance,portability --inline-suppr
  --error-exitcode=1 --quiet -j "$jobs")
cppcheck "${cppcheck_options[@]}" --platform=unix64 -isrc/platform/dos
cppcheck "${cppcheck_options[@]}" --platform=unix32 --file-filter='src/platform/dos/*'
