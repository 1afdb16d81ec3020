#!/usr/bin/env bash
# Where the system's disk cannot be made, build-image.sh says so in one line,
# what is missing and how to get it, before any download; it leaves the line
# for the machines' tests, which say it again and do not run; and both end
# with ctest's status for a test not run. Shown on this system, changing
# nothing of it, in user namespaces of the test's own: for a user with no
# subordinate ids (nobody, the test's own id mapped to it) and where no user
# namespace can be made (the namespace's limit of them set to 0).
# Usage: disk_not_made.sh TESTS_DIR (tests/system)
set -euo pipefail
scripts=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
not_shown() {
  echo "not run: $*"
  exit 77
}

as_nobody=(unshare --user --map-user=65534 --map-group=65534)
"${as_nobody[@]}" true 2>/dev/null || not_shown "this system gives the test no user namespace"
[ "$("${as_nobody[@]}" id -un)" = nobody ] || not_shown "id 65534 is not named nobody here"
if grep -q '^nobody:' /etc/subuid /etc/subgid 2>/dev/null; then
  not_shown "nobody has subordinate ids here"
fi

# Runs build-image.sh in CACHE under the rest, and checks that it ends with
# 77 within the time of its checks, having made nothing but disk.unmade,
# which holds its one line on standard error. Prints that line.
refusal_of() {
  local cache=$1 status=0 left
  shift
  timeout 30 "$@" "$scripts/build-image.sh" "$cache" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" = 77 ] || fail "build-image.sh ended with $status, not 77:"$'\n'"$(cat "$work/out" "$work/err")"
  [ ! -s "$work/out" ] || fail "build-image.sh wrote on standard output: $(cat "$work/out")"
  [ "$(wc -l <"$work/err")" = 1 ] || fail "build-image.sh wrote more than one line:"$'\n'"$(cat "$work/err")"
  left=$(shopt -s nullglob dotglob && cd "$cache" && echo *)
  [ "$left" = disk.unmade ] || fail "build-image.sh left '$left' in its cache"
  cmp -s "$work/err" "$cache/disk.unmade" || fail "disk.unmade is not the line on standard error"
  cat "$work/err"
}

# The machines' tests on that cache's disk say the same line and are not
# run; without disk.unmade they run, with their arguments.
check_machines_not_run() {
  local cache=$1 status=0
  "$scripts/with-disk.sh" "$cache/disk.img" touch "$work/ran" 2>"$work/err" || status=$?
  [ "$status" = 77 ] || fail "with-disk.sh ended with $status, not 77"
  [ ! -e "$work/ran" ] || fail "with-disk.sh ran the machines all the same"
  cmp -s "$work/err" "$cache/disk.unmade" || fail "with-disk.sh said '$(cat "$work/err")'"
  rm "$cache/disk.unmade"
  "$scripts/with-disk.sh" "$cache/disk.img" touch "$work/ran"
  [ -e "$work/ran" ] || fail "with-disk.sh did not run the machines without disk.unmade"
  rm "$work/ran"
}

# A user without subordinate ids: the line names the user and a range for
# usermod that no other user's range overlaps.
line=$(refusal_of "$work/no-ids" "${as_nobody[@]}")
expected="the system test's disk cannot be made here: user nobody has no subordinate ids in /etc/subuid and\
 /etc/subgid, which mmdebstrap needs without root: add them as root (usermod --add-subuids RANGE --add-subgids RANGE\
 nobody), or run the test as root"
range=$(sed -n 's/.*--add-subuids \([0-9]*-[0-9]*\) .*/\1/p' <<<"$line")
[ "${line//$range/RANGE}" = "$expected" ] || fail "for a user without ids it said: $line"
first=${range%-*} last=${range#*-}
[ $((last - first + 1)) = 65536 ] || fail "the range $range is not 65536 ids"
while IFS=: read -r owner start count; do
  if [ $((start + count)) -gt "$first" ] && [ "$start" -le "$last" ]; then
    fail "the range $range overlaps $owner's $start:$count"
  fi
done < <(cat /etc/subuid /etc/subgid 2>/dev/null)
check_machines_not_run "$work/no-ids"

# No user namespace: a namespace whose limit of them is 0 stands for a chroot
# or a kernel that forbids them; root needs none of the ids.
# shellcheck disable=SC2016 # the inner shell's arguments
no_namespaces=(unshare --user --map-root-user sh -c 'echo 0 >/proc/sys/user/max_user_namespaces && exec "$@"' sh)
line=$(refusal_of "$work/no-namespace" "${no_namespaces[@]}")
expected="the system test's disk cannot be made here: no user namespace can be made (No space left on device), and\
 mmdebstrap makes the disk in one: run the test outside any chroot or container that forbids them, on a kernel\
 whose user.max_user_namespaces is above 0"
[ "$line" = "$expected" ] || fail "without user namespaces it said: $line"
check_machines_not_run "$work/no-namespace"
echo "the disk's checks refuse a user without ids and a system without user namespaces in one line"
