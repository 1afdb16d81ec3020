#!/usr/bin/env bash
# What build-image.sh asks of the system before any download, shown on this
# system, changing nothing of it. Where the disk cannot be made it says so in
# one line, what is missing and how to get it; it leaves the line for the
# machines' tests, which say it again and do not run; and both end with
# ctest's status for a test not run. The cases:
# - root who may make no mount namespace (CAP_SYS_ADMIN taken away) is
#   refused; root in a chroot of the test's own, where no user namespace can
#   ever be made, gets past every check to mmdebstrap's own start, which
#   stops at the test's empty archive;
# - nobody, who has no subordinate ids, is refused for them, and where no user
#   namespace can be made (the namespace's limit of them set to 0, or this
#   system's own refusal) for that.
# As root they run as root and as nobody; as another user, in user namespaces
# of the test's own, as root and as nobody there.
# Usage: disk_checks.sh TESTS_DIR (tests/system)
set -euo pipefail
scripts=$1
# chroot is in /usr/sbin, which a user's PATH leaves out.
export PATH=$PATH:/usr/sbin:/sbin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The builder where nobody may read it, as root's clone may be in a home that
# nobody may not enter.
mkdir "$work/scripts"
cp "$scripts/build-image.sh" "$scripts/assemble-disk.sh" "$work/scripts/"
builder=$work/scripts/build-image.sh

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Its line is a reason, which the test command's closing line gives after
# its count of tests not run.
not_shown() {
  echo "the system disk's refusals cannot be shown here: $*"
  exit 77
}
disk_line="the system test's disk cannot be made here:"

# nobody's caches are in a folder of nobody's own.
mkdir "$work/nobody"
if [ "$(id -u)" = 0 ]; then
  as_root=()
  as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chmod 0711 "$work"
  chown 65534:65534 "$work/nobody"
else
  as_root=(unshare --user --map-root-user)
  as_nobody=(unshare --user --map-user=65534 --map-group=65534)
  if ! "${as_root[@]}" true 2>/dev/null; then
    # What keeps these cases from running keeps this user's disk from being
    # made too: the disk's own line, which the test command's closing line
    # then gives once for all the tests it keeps from running.
    status=0
    "$builder" "$work/own" 2>/dev/null || status=$?
    [ "$status" = 77 ] || fail "without a user namespace build-image.sh ended with $status, not 77"
    cat "$work/own/disk.unmade"
    exit 77
  fi
fi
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
  timeout 30 "$@" "$builder" "$cache" >"$work/out" 2>"$work/err" || status=$?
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

# Root without CAP_SYS_ADMIN, as in a container that keeps it back, may make
# no mount namespace.
line=$(refusal_of "$work/no-mounts" "${as_root[@]}" setpriv --bounding-set -sys_admin)
expected="$disk_line no private mount namespace can be made (Operation not permitted), in which root's build\
 mounts what mmdebstrap mounts in the tree: run the test as root where it may make one (CAP_SYS_ADMIN), in a chroot\
 only with its root a mount point (mount --bind DIR DIR before chroot DIR)"
[ "$line" = "$expected" ] || fail "for root without CAP_SYS_ADMIN it said: $line"
check_machines_not_run "$work/no-mounts"

# Root in a chroot: this machine's root bound at a new place in a mount
# namespace of the test's own, so that nothing is mounted in the system's
# tree, with the test's own apt source, an empty archive, for Debian 12.
# build-image.sh hands mmdebstrap that source, and mmdebstrap, past its own
# checks of root's mode (it warns where it could not mount), stops at the
# archive's missing Release file. Outside the chroot no mount of it is left.
mkdir -p "$work/chroot" "$work/sources" "$work/archive" "$work/tmp" "$work/in-chroot"
echo "deb file:$work/archive bookworm main" >"$work/sources/test.list"
# shellcheck disable=SC2016 # the inner shell's arguments
enter_chroot='mount --rbind / "$1/chroot" && mount --bind "$1/sources" "$1/chroot/etc/apt/sources.list.d" &&
  { [ ! -e /etc/apt/sources.list ] || mount --bind /dev/null "$1/chroot/etc/apt/sources.list"; } &&
  shift && exec chroot "$@"'
status=0
timeout 60 "${as_root[@]}" unshare --mount --propagation private sh -c "$enter_chroot" sh "$work" "$work/chroot" \
  env TMPDIR="$work/tmp" "$builder" "$work/in-chroot" >"$work/out" 2>"$work/err" || status=$?
if grep -q -F "$disk_line" "$work/err" || [ "$status" = 0 ] || [ "$status" = 77 ]; then
  fail "as root in a chroot build-image.sh ended with $status:"$'\n'"$(cat "$work/out" "$work/err")"
fi
grep -q -F "E: The repository 'file:$work/archive bookworm Release' does not have a Release file." "$work/err" ||
  fail "mmdebstrap did not stop at the test's archive:"$'\n'"$(cat "$work/err")"
! grep -q '^W: cannot mount' "$work/err" || fail "mmdebstrap could not mount:"$'\n'"$(grep '^W:' "$work/err")"
left=$(shopt -s nullglob dotglob && cd "$work/in-chroot" && echo *)
[ -z "$left" ] || fail "as root in a chroot build-image.sh left '$left' in its cache"
! grep -q -F "$work" /proc/self/mountinfo || fail "the chroot's mounts are seen outside it"

# nobody, who has no subordinate ids, is refused for them where nobody can make
# a user namespace; the line names nobody and a range for usermod that no
# other user's range overlaps.
if "${as_nobody[@]}" unshare --user true 2>/dev/null; then
  line=$(refusal_of "$work/nobody/no-ids" "${as_nobody[@]}")
  expected="$disk_line user nobody has no subordinate ids in /etc/subuid and /etc/subgid, which mmdebstrap needs\
 without root: add them as root (usermod --add-subuids RANGE --add-subgids RANGE nobody), or run the test as root"
  range=$(sed -n 's/.*--add-subuids \([0-9]*-[0-9]*\) .*/\1/p' <<<"$line")
  [ "${line//$range/RANGE}" = "$expected" ] || fail "for a user without ids it said: $line"
  first=${range%-*} last=${range#*-}
  [ $((last - first + 1)) = 65536 ] || fail "the range $range is not 65536 ids"
  while IFS=: read -r owner start count; do
    if [ $((start + count)) -gt "$first" ] && [ "$start" -le "$last" ]; then
      fail "the range $range overlaps $owner's $start:$count"
    fi
  done < <(cat /etc/subuid /etc/subgid 2>/dev/null)
  check_machines_not_run "$work/nobody/no-ids"
  # No user namespace: a namespace whose limit of them is 0 stands for a
  # chroot or a kernel that forbids them, nobody keeping the namespace's
  # capabilities to set it: the test's own id, named nobody there.
  # shellcheck disable=SC2016 # the inner shell's arguments
  no_namespaces=(unshare --user --map-user=65534 --map-group=65534 --keep-caps
    sh -c 'echo 0 >/proc/sys/user/max_user_namespaces && exec "$@"' sh)
  refusal="No space left on device" no_namespace_cache=$work/no-namespace
  refused="a user without ids and one without user namespaces"
else
  # This system makes none for nobody: its own refusal.
  no_namespaces=("${as_nobody[@]}")
  refusal=$("${as_nobody[@]}" unshare --user true 2>&1) || true
  refusal=${refusal##*: } no_namespace_cache=$work/nobody/no-namespace
  refused="a user other than root, whom this system gives no user namespace"
fi
line=$(refusal_of "$no_namespace_cache" "${no_namespaces[@]}")
expected="$disk_line no user namespace can be made for user nobody ($refusal), in which mmdebstrap makes the disk\
 for a user other than root: run the test as root, or outside any chroot or container that forbids them, on a\
 kernel whose user.max_user_namespaces is above 0"
[ "$line" = "$expected" ] || fail "without user namespaces it said: $line"
check_machines_not_run "$no_namespace_cache"
echo "the disk's checks let root through in a chroot and refuse, in one line, root without mounts and $refused"
