#!/usr/bin/env bash
# The same commit gives the same programs and packages, byte for byte, however
# and wherever it is built: two clones of the source tree's HEAD, in folders of
# different names and depths, checked out and built under different umasks,
# time zones and locales, one after the other, each with the README's first
# command, then `cpack -G DEB` as docs/install.md gives it. lptwatch,
# LPTWATCH.COM, LPTWATCH.ZIP and the .deb must be the same from both; where
# one is not, the first part of it that differs is named.
# Usage: reproducible.sh SOURCE_DIR VERSION
set -euo pipefail
source_tree=$1 version=$2
here=$(dirname "$0")
# shellcheck source=common.sh
. "$here/common.sh"
# shellcheck source=first_difference.sh
. "$here/first_difference.sh"
# shellcheck source=fresh_build.sh
. "$here/fresh_build.sh"

make_work_folder

commit=$(head_commit "$source_tree" "two clones")

# Each build finds its own time, as a user's would.
unset SOURCE_DATE_EPOCH
first=$work/a/lptwatch
second=$work/second-build/somewhat/deeper/lptwatch-$version
clone_commit "$source_tree" "$commit" "$first" 022
fresh_build "$first" 022 UTC C
clone_commit "$source_tree" "$commit" "$second" 077
# A zone whose offset is not a whole number of hours, without tzdata.
fresh_build "$second" 077 XYZ-5:45 C.UTF-8

deb=lptwatch_${version}_$(dpkg --print-architecture).deb
differing=()
for product in lptwatch LPTWATCH.COM LPTWATCH.ZIP "$deb"; do
  for folder in "$first" "$second"; do
    [ -f "$folder/build-program/$product" ] || fail "the build in $folder made no $product"
  done
  if ! difference=$(first_difference "$first/build-program/$product" "$second/build-program/$product" \
    "$product"); then
    differing+=("$difference")
  fi
done
if [ ${#differing[@]} -gt 0 ]; then
  fail "two builds of $commit differ, first in"$'\n'"$(printf '  %s\n' "${differing[@]}")"
fi
# The same, and not by chance: neither holds the path of the folder it was
# built in.
for folder in "$first" "$second"; do
  if grep -q -a -F "$folder" "$folder/build-program/lptwatch"; then
    fail "$folder/build-program/lptwatch holds the path of the folder it was built in"
  fi
done

echo "ok: lptwatch, LPTWATCH.COM, LPTWATCH.ZIP and $deb the same from two builds of $commit"
