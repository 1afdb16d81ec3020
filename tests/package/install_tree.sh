#!/usr/bin/env bash
# cmake --install into a DESTDIR, under several prefixes: exactly the expected
# files, with their modes, and each the one the build made, and every folder
# it made 0755, though it runs under the umask 077; then the
# uninstall target takes every one of them away again, and every folder the
# install made, but nothing that was there before.
# Usage: install_tree.sh BUILD_DIR SOURCE_DIR WITH_DOS
set -euo pipefail
build_tree=$1 source_tree=$2 with_dos=$3
# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"

make_work_folder

# The uninstall target, for the installation staged under DESTDIR ROOT.
uninstall() {
  DESTDIR=$1 cmake --build "$build_tree" --target uninstall >"$work/log" 2>&1 ||
    fail "the uninstall target failed: $(cat "$work/log")"
}

for prefix in usr usr/local opt/lptwatch; do
  root=$work/$prefix.root
  (umask 077 && DESTDIR=$root cmake --install "$build_tree" --prefix "/$prefix") >"$work/log" 2>&1 ||
    fail "cmake --install --prefix /$prefix failed: $(cat "$work/log")"
  strange=$(cd "$root" && find . -mindepth 1 -type d ! -perm 0755 -printf '%M %P\n')
  [ -z "$strange" ] || fail "under /$prefix the install made folders of other modes:"$'\n'"$strange"
  found=$(cd "$root" && find . ! -type d -printf '%M %P\n' | sort -k2)
  expected=$(expected_files "$prefix")
  [ "$found" = "$expected" ] ||
    fail "under /$prefix the installation holds"$'\n'"$found"$'\n'"instead of"$'\n'"$expected"
  check_installed_contents "$root" "$prefix" 0
  uninstall "$root"
  left=$(cd "$root" && find . -mindepth 1)
  [ -z "$left" ] || fail "after the uninstall under /$prefix there is still"$'\n'"$left"
  echo "ok: /$prefix"
done

# Folders that were there before, one holding a file of another program and
# one empty, stay as they were, their modes too, after an install made twice
# and its uninstall;
# and a folder that the install made stays, with its parents, while another
# program's file has come into it since.
root=$work/existing.root
mkdir -p "$root/usr/local/bin" "$root/usr/local/share/man/man1"
touch "$root/usr/local/bin/another-program"
chmod 0750 "$root/usr/local/share/man"
for _ in 1 2; do
  DESTDIR=$root cmake --install "$build_tree" --prefix /usr/local >"$work/log" 2>&1 ||
    fail "cmake --install --prefix /usr/local failed: $(cat "$work/log")"
done
touch "$root/usr/local/lib/modules-load.d/another-program.conf"
uninstall "$root"
left=$(cd "$root" && find . -mindepth 1 | sort)
expected=$(printf '%s\n' ./usr ./usr/local ./usr/local/bin ./usr/local/bin/another-program \
  ./usr/local/lib ./usr/local/lib/modules-load.d ./usr/local/lib/modules-load.d/another-program.conf \
  ./usr/local/share ./usr/local/share/man ./usr/local/share/man/man1)
[ "$left" = "$expected" ] ||
  fail "after installing over folders already there and uninstalling, the tree holds"$'\n'"$left"$'\n'"instead of"$'\n'"$expected"
[ "$(stat -c %a "$root/usr/local/share/man")" = 750 ] ||
  fail "the install changed the mode of $root/usr/local/share/man, a folder that was there before"
echo "ok: the folders that were there before"

# The folders kept for the other program's file are remembered: once it has
# gone, the next uninstall takes them away, and the build tree keeps no record.
rm "$root/usr/local/lib/modules-load.d/another-program.conf"
uninstall "$root"
[ ! -e "$root/usr/local/lib" ] ||
  fail "a second uninstall, once the other program's file had gone, left $root/usr/local/lib"
[ ! -e "$build_tree/install_record.txt" ] ||
  fail "with every installation taken away, the build tree still holds install_record.txt:"$'\n'"$(cat "$build_tree/install_record.txt")"
echo "ok: the folders kept for another program's file, once it has gone"
