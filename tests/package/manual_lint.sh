#!/usr/bin/env bash
# The manual page through every renderer Debian has, each with all of its
# warnings on: any diagnostic at all fails, since groff and man report
# warnings without failing.
# Usage: manual_lint.sh PAGE
set -uo pipefail
page=$1
failed=0

# lint NAME COMMAND...
lint() {
  local name=$1 diagnostics status
  shift
  diagnostics=$("$@" 2>&1 >/dev/null)
  status=$?
  if [ $status -ne 0 ] || [ -n "$diagnostics" ]; then
    echo "FAIL: $name: $* (status $status):"$'\n'"$diagnostics" >&2
    failed=1
  else
    echo "ok: $name"
  fi
}

lint groff groff -man -ww -z "$page"
lint mandoc mandoc -T lint -W style "$page"
lint man env MANWIDTH=80 man --warnings -E UTF-8 --local-file "$page"
exit $failed
