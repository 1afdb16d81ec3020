#!/usr/bin/env bash
# cpack -G DEB, then the package read back with dpkg-deb: its name, its
# metadata (the dependencies computed from the binary, and given as they are
# in the installation guide), its contents, its changelog and its hardened
# program; then lintian on it.
# Usage: deb_package.sh BUILD_DIR SOURCE_DIR WITH_DOS VERSION
set -euo pipefail
build_tree=$1 source_tree=$2 with_dos=$3 version=$4
# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"

make_work_folder

# Its output in a folder of its own; the build tree it builds and installs
# from is shared, and locked against the other checks that use it.
cpack --config "$build_tree/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/log" 2>&1 ||
  fail "cpack failed: $(cat "$work/log")"
architecture=$(dpkg --print-architecture)
deb=$work/out/lptwatch_${version}_${architecture}.deb
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(cd "$work/out" && ls ./*.deb 2>/dev/null)"

field() {
  dpkg-deb --field "$deb" "$1"
}
check_field() {
  [ "$(field "$1")" = "$2" ] || fail "$1 is '$(field "$1")', not '$2'"
}
check_field Package lptwatch
check_field Version "$version"
check_field Architecture "$architecture"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] ||
  fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
[ -n "$(field Description)" ] || fail "the package has no description"

# Computed dependencies name each package with the lowest version that the
# binary's symbols need; every library the binary loads must be covered.
depends=$(field Depends)
needed_packages=(libc6 libcap2)
while read -r library; do
  path=$(ldd "$build_tree/lptwatch" | awk -v so="$library" '$1 == so { print $3 }')
  [ -n "$path" ] || fail "ldd does not find $library"
  owner=$(dpkg-query --search "$path" 2>/dev/null || dpkg-query --search "$(realpath "$path")")
  needed_packages+=("${owner%%:*}")
done < <(readelf -d "$build_tree/lptwatch" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for package in "${needed_packages[@]}"; do
  [[ ", $depends," == *", $package (>= "*")",* ]] ||
    fail "Depends '$depends' has no '$package (>= VERSION)'"
done

# The installation guide names the packages of the Depends, on a line of their
# own; the versions follow the build and are left to the package.
documented=$(sed -n 's/^Depends: //p' "$source_tree/docs/install.md")
# shellcheck disable=SC2001 # a regular expression, which ${//} is not
depended=$(sed 's/ ([^)]*)//g' <<<"$depends")
[ "$documented" = "$depended" ] ||
  fail "docs/install.md names the Depends as '$documented', the package's are '$depended'"

# Every entry belongs to root and is readable by all; directories 0755.
listing=$(dpkg-deb --contents "$deb")
strange=$(awk '$2 != "root/root" || ($1 ~ /^d/ && $1 != "drwxr-xr-x")' <<<"$listing")
[ -z "$strange" ] || fail "entries with other owners or modes:"$'\n'"$strange"
# In the order of their names' bytes, whatever order the file system lists
# them in, so that the same files always make the same archive.
names=$(awk '{ print $6 }' <<<"$listing")
[ "$names" = "$(LC_ALL=C sort <<<"$names")" ] || fail "the entries are not in sorted order:"$'\n'"$names"
found=$(awk '$1 !~ /^d/ { sub("^\\./", "", $6); print $1, $6 }' <<<"$listing" | sort -k2)
expected=$(expected_files usr)
[ "$found" = "$expected" ] ||
  fail "the package holds"$'\n'"$found"$'\n'"instead of"$'\n'"$expected"

dpkg-deb --extract "$deb" "$work/root"
check_installed_contents "$work/root" usr 1
zcat "$work/root/usr/share/doc/lptwatch/changelog.gz" >"$work/changelog"
changelog_version=$(dpkg-parsechangelog --file "$work/changelog" --show-field Version)
[ "$changelog_version" = "$version" ] ||
  fail "the changelog's latest entry is for $changelog_version, not $version"
bash "$(dirname "$0")/hardening.sh" "$work/root/usr/bin/lptwatch"

# Every tag of every level fails, informational and pedantic ones as well: a
# tag is fixed, or overridden, with its reason, in the package's
# usr/share/lintian/overrides/lptwatch. The overridden ones are shown too, so that no hardening tag hides
# behind an override. (lintian warns on standard error when run as root.)
report=$(lintian --pedantic --display-info --display-experimental --show-overrides "$deb" 2>"$work/lintian.err") ||
  fail "lintian failed:"$'\n'"$report"$'\n'"$(cat "$work/lintian.err")"
hardening=$(grep -E '^[A-Z]: [^ ]+: hardening-' <<<"$report" || true)
[ -z "$hardening" ] || fail "lintian finds the program unhardened:"$'\n'"$hardening"
tags=$(grep -E '^[EWIPX]: ' <<<"$report" || true)
[ -z "$tags" ] || fail "lintian reports:"$'\n'"$tags"
echo "ok: $(basename "$deb"), Depends: $depends"
