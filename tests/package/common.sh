# shellcheck shell=bash disable=SC2154  # the caller's variables, below
# Sourced by the checks of the installed tree and the package. The caller sets
# build_tree, source_tree and with_dos (1 when the DOS program is built).

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A work folder of the check's own in $work, taken away when the check ends.
# It is the temporary folder of every tool the check runs as well (lintian,
# for one, leaves files in its temporary folder), so that nothing is left
# outside it.
make_work_folder() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export TMPDIR=$work/tmp
  mkdir "$TMPDIR"
}

# The files an installation holds under PREFIX (given without its leading
# slash), as "MODE PATH" lines sorted by path.
expected_files() {
  {
    echo "-rwxr-xr-x $1/bin/lptwatch"
    echo "-rw-r--r-- $1/share/man/man1/lptwatch.1.gz"
    echo "-rw-r--r-- $1/share/lptwatch/ctrl-break.map"
    echo "-rw-r--r-- $1/share/doc/lptwatch/copyright"
    echo "-rw-r--r-- $1/share/doc/lptwatch/changelog.gz"
    echo "-rw-r--r-- $1/lib/modules-load.d/lptwatch.conf"
    if [ "$with_dos" = 1 ]; then echo "-rw-r--r-- $1/share/lptwatch/LPTWATCH.COM"; fi
  } | sort -k2
}

build_id() {
  readelf -n "$1" | sed -n 's/^ *Build ID: //p'
}

# FILE is LICENSE in Debian's machine-readable copyright format: the format
# named, one paragraph for all files under the MIT licence, its holders and
# its terms those of LICENSE (indented by a space, " ." for an empty line).
check_copyright() {
  local file=$1 holders terms
  [ "$(head -n 1 "$file")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "$file does not begin with the Format line of the machine-readable format"
  grep -q -x 'Files: \*' "$file" || fail "$file has no 'Files: *' paragraph"
  grep -q -x 'License: MIT' "$file" || fail "$file does not name the MIT licence"
  holders=$(sed -n 's/^Copyright (c) //p' "$source_tree/LICENSE")
  grep -q -x -F "Copyright: $holders" "$file" || fail "$file does not give the holders '$holders'"
  terms=$(sed -n '/^License: MIT$/,$ { /^License:/d; p }' "$file")
  ! grep -q -v '^ ' <<<"$terms" || fail "$file has a line of the terms that is not indented"
  terms=$(sed 's/^ \.$//; s/^ //' <<<"$terms")
  [ "$terms" = "$(sed '1,/^Copyright (c) /d' "$source_tree/LICENSE" | sed '1{/^$/d}')" ] ||
    fail "the terms in $file are not those of LICENSE"
}

# The copies installed under ROOT/PREFIX are the built program (the same
# build, stripped when $3 is 1), the compressed manual page and changelog,
# the copyright, the keymap line, the modules-load.d file that loads ppdev
# and nothing else, and, when built, the DOS program.
check_installed_contents() {
  local installed=$1/$2 stripped=$3
  local program=$installed/bin/lptwatch
  if [ "$stripped" = 1 ]; then
    [ "$(build_id "$program")" = "$(build_id "$build_tree/lptwatch")" ] ||
      fail "$program is not the built program"
    if readelf -S "$program" | grep -q -E '\.(symtab|debug_info)'; then
      fail "$program still has its symbols or debugging information"
    fi
  else
    cmp -s "$program" "$build_tree/lptwatch" || fail "$program differs from the built program"
  fi
  zcat "$installed/share/man/man1/lptwatch.1.gz" | cmp -s - "$source_tree/docs/lptwatch.1" ||
    fail "the installed manual page is not docs/lptwatch.1 compressed"
  zcat "$installed/share/doc/lptwatch/changelog.gz" | cmp -s - "$source_tree/packaging/debian/changelog" ||
    fail "the installed changelog is not packaging/debian/changelog compressed"
  check_copyright "$installed/share/doc/lptwatch/copyright"
  cmp -s "$installed/share/lptwatch/ctrl-break.map" "$source_tree/keymap/ctrl-break.map" ||
    fail "the installed ctrl-break.map is not keymap/ctrl-break.map"
  local modules=$installed/lib/modules-load.d/lptwatch.conf
  cmp -s "$modules" "$source_tree/packaging/modules-load.d/lptwatch.conf" ||
    fail "the installed $modules is not packaging/modules-load.d/lptwatch.conf"
  # systemd-modules-load's format: a module name per line, # for comments.
  [ "$(grep -v -E '^[[:space:]]*(#|$)' "$modules")" = ppdev ] ||
    fail "$modules loads '$(grep -v -E '^[[:space:]]*(#|$)' "$modules" | tr '\n' ' ')', not ppdev alone"
  if [ "$with_dos" = 1 ]; then
    cmp -s "$installed/share/lptwatch/LPTWATCH.COM" "$build_tree/LPTWATCH.COM" ||
      fail "the installed LPTWATCH.COM differs from the built one"
  fi
}
