#!/usr/bin/env bash
# Builds everything and runs every test and every quality gate: the one
# command CI runs. With --fast: only the ordinary build and its tests, for
# everyday work. CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL, when
# set, say how many jobs to use (default: one per processor). It ends with
# one line: what ran and that all of it passed, or the step that failed.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1-}" in
  "" | --fast) ;;
  *) echo "usage: scripts/test.sh [--fast]" >&2; exit 2 ;;
esac
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

step=""      # the step under way, named for the closing line
passed=0     # tests passed over every build so far
results=()   # what each finished step gave, for the closing line
counts=$(mktemp -d)

# The closing line's list: "a, b, c".
listed() {
  local list
  list=$(printf '%s, ' "$@")
  echo "${list%, }"
}

closing_line() {
  local status=$?
  rm -rf "$counts"
  if [ "$status" = 0 ]; then
    echo "test: $passed passed, 0 failed ($(listed "${results[@]}"))"
  elif [ "${#results[@]}" = 0 ]; then
    echo "test: FAILED at $step" >&2
  else
    echo "test: FAILED at $step (passed before it: $(listed "${results[@]}"))" >&2
  fi
}
trap closing_line EXIT

# The counts of the ctest junit report FILE: tests, failures, skipped.
junit_counts() {
  local attribute
  for attribute in tests failures skipped; do
    grep -o -m 1 "$attribute=\"[0-9]*\"" "$1" | tr -dc 0-9
    echo
  done
}

# Why the tests of the junit report FILE that chose not to run did not, each
# reason once: for a GoogleTest case that skipped itself, the line after its
# "Skipped"; for a test that ended with the status of a test not run, the
# last line it wrote.
skip_reasons() {
  awk '
    function unescaped(text) {
      gsub(/&lt;/, "<", text); gsub(/&gt;/, ">", text); gsub(/&quot;/, "\"", text)
      gsub(/&apos;/, "\047", text); gsub(/&amp;/, "\\&", text)
      return text
    }
    /<testcase / { skipping = 0; name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name) }
    /<skipped / { skipping = 1 }
    skipping && /<system-out>/ { output = 1; last = ""; googletest = ""; after_skip = 0; sub(/.*<system-out>/, "") }
    output {
      ended = sub(/<\/system-out>.*/, "")
      if (after_skip && googletest == "" && $0 != "") googletest = $0
      if (/: Skipped$/) after_skip = 1
      if ($0 != "") last = $0
      if (ended) {
        output = 0
        reason = googletest != "" ? googletest : last
        reason = reason != "" ? unescaped(reason) : unescaped(name) " gave no reason"
        if (!(reason in said)) { said[reason] = 1; print reason }
      }
    }' "$1"
}

# Runs ctest's preset PRESET, DESCRIPTION naming its build on the closing line.
run_tests() {
  local preset=$1 description=$2 report=$counts/$1.xml tests failures skipped status=0
  step="the $description's tests"
  ctest --preset "$preset" --output-junit "$report" || status=$?
  if [ ! -s "$report" ]; then
    step+=" (ctest ended with status $status before it counted them)"
    return 1
  fi
  { read -r tests; read -r failures; read -r skipped; } < <(junit_counts "$report")
  local ran=$((tests - failures - skipped))
  if [ "$failures" != 0 ]; then
    step+=": $ran passed, $failures failed"
    return 1
  elif [ "$status" != 0 ]; then
    step+=" (ctest ended with status $status)"
    return 1
  fi
  passed=$((passed + ran))
  if [ "$skipped" = 0 ]; then
    results+=("$description $ran")
  else
    local reasons
    reasons=$(skip_reasons "$report" | paste -s -d ';' | sed 's/;/; /g')
    results+=("$description $ran ($skipped not run${reasons:+: $reasons})")
  fi
}

step="installing the packages"
scripts/install-packages.sh
step="configuring the default build"
cmake --preset default
step="the default build"
cmake --build --preset default
if [ "${1-}" = --fast ]; then
  run_tests fast "default build"
  results+=("the vm and system tests left out")
  exit 0
fi
run_tests default "default build"

step="lint"
scripts/lint.sh build
results+=("lint clean")

# The sanitizers write their reports where the test preset "sanitize" tells
# them to, so that one from a program a test started fails the run as well.
step="configuring the sanitizer build"
cmake --preset sanitize
step="the sanitizer build"
cmake --build --preset sanitize
reports=build-sanitize/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
run_tests sanitize "sanitizer build"
if [ -n "$(ls -A "$reports")" ]; then
  cat "$reports"/* >&2
  step="the sanitizers' reports: they found the faults above"
  exit 1
fi
