#!/usr/bin/env bash
# LPTWATCH.ZIP unpacked: the FreeDOS layout and nothing else, every name 8.3
# and upper case, the program the one built, the texts plain ASCII with CR LF
# line ends, the package metadata with the fields FreeDOS reads, every entry
# dated at the release.
# Usage: freedos_package.sh ZIP BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
zip=$1 build_tree=$2 source_tree=$3 version=$4
# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"

make_work_folder

entries=$(unzip -Z1 "$zip") || fail "unzip cannot read $zip"
while IFS= read -r entry; do
  IFS=/ read -r -a names <<<"$entry"
  for name in "${names[@]}"; do
    [[ $name =~ ^[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?$ ]] ||
      fail "'$name' in $entry is not an upper-case 8.3 name"
  done
done <<<"$entries"
expected="APPINFO/
APPINFO/LPTWATCH.LSM
BIN/
BIN/LPTWATCH.COM
DOC/
DOC/LPTWATCH/
DOC/LPTWATCH/LICENSE.TXT
DOC/LPTWATCH/LPTWATCH.TXT"
[ "$entries" = "$expected" ] || fail "$zip holds"$'\n'"$entries"$'\n'"instead of"$'\n'"$expected"

unzip -q "$zip" -d "$work/tree" || fail "$zip does not unpack"
cmp -s "$work/tree/BIN/LPTWATCH.COM" "$build_tree/LPTWATCH.COM" ||
  fail "BIN/LPTWATCH.COM is not the built LPTWATCH.COM"

# Plain ASCII, and every line, the last one too, ended by CR LF.
for text in APPINFO/LPTWATCH.LSM DOC/LPTWATCH/LPTWATCH.TXT DOC/LPTWATCH/LICENSE.TXT; do
  file=$work/tree/$text
  if LC_ALL=C grep -q -n -P '[^\x20-\x7e\r]' "$file"; then
    fail "$text has a character that is not printable ASCII"
  fi
  if LC_ALL=C grep -q -P '(?<!\r)$|\r(?!$)' "$file"; then
    fail "$text has a line not ended by CR LF, or a lone CR"
  fi
  [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' ')" = 0d0a ] || fail "$text does not end with CR LF"
done
sed 's/\r$//' "$work/tree/DOC/LPTWATCH/LICENSE.TXT" | cmp -s - "$source_tree/LICENSE" ||
  fail "DOC/LPTWATCH/LICENSE.TXT is not LICENSE"

# The metadata: Begin3, each field FreeDOS reads once and in this order with
# a value, End.
lsm=$(sed 's/\r$//' "$work/tree/APPINFO/LPTWATCH.LSM")
fields=$(sed -n 's/^\([A-Za-z-]*\):  *[^ ].*/\1/p' <<<"$lsm")
expected_fields="Title
Version
Entered-date
Description
Keywords
Author
Maintained-by
Platforms
Copying-policy"
[ "$fields" = "$expected_fields" ] ||
  fail "the LSM has the fields"$'\n'"$fields"$'\n'"instead of"$'\n'"$expected_fields"
[ "$(head -n 1 <<<"$lsm")" = Begin3 ] || fail "the LSM does not begin with Begin3"
[ "$(tail -n 1 <<<"$lsm")" = End ] || fail "the LSM does not end with End"
[ "$(wc -l <<<"$lsm")" = 11 ] || fail "the LSM has lines besides Begin3, its fields and End"
lsm_field() {
  sed -n "s/^$1: *//p" <<<"$lsm"
}
[ "$(lsm_field Version)" = "$version" ] || fail "the LSM's Version is '$(lsm_field Version)', not $version"
[ "$(lsm_field Copying-policy)" = MIT ] || fail "the LSM's Copying-policy is not MIT"
[ "$(lsm_field Platforms)" = "DOS, 8086 or later" ] ||
  fail "the LSM's Platforms is '$(lsm_field Platforms)', not 'DOS, 8086 or later'"
# The release is the latest entry of the changelog: the LSM's date, and the
# time of every entry of the zip, so that the same sources make the same zip.
released=$(sed -n 's/^ -- .*>  //p' "$source_tree/packaging/debian/changelog" | head -n 1)
entered=$(lsm_field Entered-date)
[ "$entered" = "$(date --utc --date="$released" +%Y-%m-%d)" ] ||
  fail "the LSM's Entered-date is '$entered', not the date of the release, $released"
stamps=$(zipinfo -T "$zip" | awk '/^[-d]/ { print $7 }' | sort -u)
[ "$stamps" = "$(date --utc --date="$released" +%Y%m%d.%H%M%S)" ] ||
  fail "the entries are dated"$'\n'"$stamps"$'\n'"instead of all at the release, $released"

# What a DOS user is told, each fact as the text states it once its lines are joined.
flowing=$(sed 's/\r$//' "$work/tree/DOC/LPTWATCH/LPTWATCH.TXT" | tr -s ' \n' '  ')
while read -r fact; do
  grep -q -F -- "$fact" <<<"$flowing" || fail "LPTWATCH.TXT never says '$fact'"
done <<FACTS
Version $version.
with an 8086 or any later processor
PORT #378:255
Ctrl-Break Ends it
0 A key was pressed
255 Ctrl-Break was pressed.
FACTS
echo "ok: $(basename "$zip"), $(wc -l <<<"$entries") entries, LSM $version of $entered"
