#!/usr/bin/env bash
# What the files of the Debian package are dated at: the time of the commit
# that the sources are checked out at, taken again by each build of the
# tree, so that a commit after the first build moves it; SOURCE_DATE_EPOCH, where cpack's
# environment sets it; and in sources that are no git checkout (as `git
# archive` exports them), the release, from the latest entry of the
# changelog, as also where git cannot tell the commit's time, which the
# build then warns of. Such an export builds the same lptwatch, LPTWATCH.COM and
# LPTWATCH.ZIP as a clone does: nothing of those comes from git, and the
# build folder's path is mapped out of the program wherever it is, here out
# of the source tree where the clone's is inside it.
# Usage: source_date.sh SOURCE_DIR VERSION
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

commit=$(head_commit "$source_tree" "a clone and an export")
deb=lptwatch_${version}_$(dpkg --print-architecture).deb

# The times the entries of the package DEB are dated at, in UTC, each once.
package_times() {
  dpkg-deb --fsys-tarfile "$1" | TZ=UTC tar -tv --full-time | awk '{ print $4, $5 }' | sort -u
}
# check_dated DEB SECONDS WHAT: every entry of DEB dated at SECONDS since 1970.
check_dated() {
  local found expected
  found=$(package_times "$1")
  expected=$(TZ=UTC date --date="@$2" '+%F %T')
  [ "$found" = "$expected" ] ||
    fail "$1 has its entries dated"$'\n'"$found"$'\n'"instead of all at $3, $expected"
}

unset SOURCE_DATE_EPOCH
clone=$work/clone/lptwatch
clone_commit "$source_tree" "$commit" "$clone" 022
fresh_build "$clone" 022 UTC C
check_dated "$clone/build-program/$deb" "$(git -C "$source_tree" log -1 --format=%ct "$commit")" \
  "the commit $commit"

# A new commit in the clone, a day later, and the same build tree built and
# packaged again as a developer does after committing, without configuring
# it again: the package is dated at the new commit.
later=$(($(git -C "$clone" log -1 --format=%ct HEAD) + 86400))
GIT_COMMITTER_DATE="@$later +0000" git -C "$clone" -c user.name=lptwatch -c user.email=lptwatch@localhost \
  commit --quiet --allow-empty -m "A later commit" >"$work/log" 2>&1 ||
  fail "cannot commit in $clone: $(cat "$work/log")"
(cd "$clone" && cmake --build build-program && cd build-program && cpack -G DEB) >"$work/log" 2>&1 ||
  fail "the build after a new commit failed: $(cat "$work/log")"
check_dated "$clone/build-program/$deb" "$later" "the new commit, made after the first build"

given=1234567890
(cd "$clone/build-program" && SOURCE_DATE_EPOCH=$given cpack -G DEB -B "$work/given") \
  >"$work/log" 2>&1 || fail "cpack with SOURCE_DATE_EPOCH=$given failed: $(cat "$work/log")"
check_dated "$work/given/$deb" "$given" "SOURCE_DATE_EPOCH=$given"

# A clone whose git cannot be run: the configuration warns that the package
# is dated at the release.
cmake -S "$clone" -B "$work/without-git" -D LPTWATCH_BUILD_TESTS=OFF -D GIT_EXECUTABLE="$work/no-git" \
  >"$work/log" 2>&1 || fail "the configuration with no git failed: $(cat "$work/log")"
warning=$(tr -s ' \n' '  ' <"$work/log")
[[ $warning == *"git cannot tell the time of the commit that $clone is at ($work/no-git: "*"): the Debian package is dated at the release instead"* ]] ||
  fail "the configuration with no git does not warn that the package is dated at the release: $(cat "$work/log")"

export=$work/export/lptwatch-$version
mkdir -p "$export"
git -C "$source_tree" archive --format=tar "$commit" | tar -x -C "$export"
exported_build=$work/elsewhere/build
{
  cmake -S "$export" -B "$exported_build" -D CMAKE_BUILD_TYPE=RelWithDebInfo -D LPTWATCH_BUILD_TESTS=OFF &&
    cmake --build "$exported_build" && (cd "$exported_build" && cpack -G DEB)
} >"$work/log" 2>&1 || fail "the build of the export failed: $(cat "$work/log")"
released=$(sed -n 's/^ -- .*>  //p' "$source_tree/packaging/debian/changelog" | head -n 1)
check_dated "$exported_build/$deb" "$(date --date="$released" +%s)" \
  "the release of the changelog's latest entry"
for product in lptwatch LPTWATCH.COM LPTWATCH.ZIP; do
  difference=$(first_difference "$clone/build-program/$product" "$exported_build/$product" \
    "$product") || fail "the export and the clone of $commit build different programs: $difference"
done
echo "ok: $deb dated at the commit, again after a new commit in the same build tree, at SOURCE_DATE_EPOCH where given and at the release without git"
