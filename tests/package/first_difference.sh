# shellcheck shell=bash
# Sourced by the checks that compare two builds: first_difference FIRST
# SECOND NAME prints nothing and succeeds when the two files are the same
# byte for byte; otherwise it prints the innermost part that differs first,
# as a path through the containers ("NAME: data.tar.gz: ./usr/bin/lptwatch:
# sections .note.gnu.build-id .debug_info"), and fails. An ar archive (a
# .deb) is taken apart by its members, a tar or a zip by its entries'
# metadata then their contents, an ELF file by its sections (all those that
# differ). What it takes apart goes to the temporary folder, $TMPDIR, which
# each check makes its own (make_work_folder).

first_difference() {
  local first=$1 second=$2 name=$3
  cmp -s "$first" "$second" && return 0
  case "$(file --brief "$first")" in
    "Debian binary package"* | "current ar archive"*) ar_difference "$@" ;;
    *"tar archive"* | "XZ compressed data"* | "gzip compressed data"* | "Zstandard compressed data"*)
      if tar -tf "$first" >/dev/null 2>&1; then
        tar_difference "$@"
      else
        bytes_difference "$@"
      fi
      ;;
    "Zip archive data"*) zip_difference "$@" ;;
    ELF*) elf_difference "$@" ;;
    *) bytes_difference "$@" ;;
  esac
  return 1
}

bytes_difference() {
  local at
  at=$(cmp "$1" "$2" 2>&1 | sed -n 's/.* differ: \(byte [0-9]*\).*/\1/p')
  echo "$3: ${at:-the size} ($(stat -c %s "$1") and $(stat -c %s "$2") bytes)"
}

# The first line where two listings differ, as "NAME: FIRST | SECOND".
listing_difference() {
  local -a one two
  local line
  mapfile -t one <<<"$1"
  mapfile -t two <<<"$2"
  for ((line = 0; line < ${#one[@]} || line < ${#two[@]}; line++)); do
    if [ "${one[line]-}" != "${two[line]-}" ]; then
      echo "$3: ${one[line]-(nothing)} | ${two[line]-(nothing)}"
      return 0
    fi
  done
  return 1
}

# A folder in the temporary folder for each side of one comparison.
unpack_folders() {
  local folder
  folder=$(mktemp -d)
  mkdir "$folder/1" "$folder/2"
  echo "$folder"
}

ar_difference() {
  local first=$1 second=$2 name=$3 folder member
  listing_difference "$(ar t "$first")" "$(ar t "$second")" "$name: members" && return
  folder=$(unpack_folders)
  (cd "$folder/1" && ar x "$first") && (cd "$folder/2" && ar x "$second")
  while read -r member; do
    first_difference "$folder/1/$member" "$folder/2/$member" "$name: $member" || return 0
  done < <(ar t "$first")
  # Same members, same contents: the archive's own headers (times, owners, modes).
  listing_difference "$(ar tvO "$first")" "$(ar tvO "$second")" "$name: member headers" ||
    bytes_difference "$@"
}

tar_difference() {
  local first=$1 second=$2 name=$3 folder entry
  listing_difference "$(tar -tv --full-time --numeric-owner -f "$first")" \
    "$(tar -tv --full-time --numeric-owner -f "$second")" "$name: entries" && return
  folder=$(unpack_folders)
  tar -xf "$first" -C "$folder/1" && tar -xf "$second" -C "$folder/2"
  while read -r entry; do
    if [ -f "$folder/1/$entry" ] && [ ! -L "$folder/1/$entry" ]; then
      first_difference "$folder/1/$entry" "$folder/2/$entry" "$name: $entry" || return 0
    fi
  done < <(tar -tf "$first")
  echo "$name: the same entries, but not the same archive (headers or compression)"
}

zip_difference() {
  local first=$1 second=$2 name=$3 folder entry
  # zipinfo's first and last lines name the archive and give its size; the
  # rest, each entry.
  listing_difference "$(zipinfo -T -l "$first" | sed '1d;$d')" \
    "$(zipinfo -T -l "$second" | sed '1d;$d')" "$name: entries" && return
  folder=$(unpack_folders)
  while read -r entry; do
    [[ $entry == */ ]] && continue
    unzip -p "$first" "$entry" >"$folder/1/entry" && unzip -p "$second" "$entry" >"$folder/2/entry"
    first_difference "$folder/1/entry" "$folder/2/entry" "$name: $entry" || return 0
  done < <(zipinfo -1 "$first")
  echo "$name: the same entries, but not the same archive (headers or compression)"
}

# The names of an ELF file's sections, in the file's order.
elf_sections() {
  readelf -S -W "$1" | sed -n 's/^ *\[ *[0-9]*\] \([^ ]\+\) .*/\1/p'
}

# Every section that differs: where one does, the build ID does too.
elf_difference() {
  local first=$1 second=$2 name=$3 section differing=()
  listing_difference "$(elf_sections "$first")" "$(elf_sections "$second")" "$name: sections" && return
  while read -r section; do
    # readelf names neither file in the dump of one, and says so of a section
    # that takes no room in the file (.bss).
    cmp -s <(readelf -W -x "$section" "$first" 2>&1) <(readelf -W -x "$section" "$second" 2>&1) ||
      differing+=("$section")
  done < <(elf_sections "$first")
  if [ ${#differing[@]} -gt 0 ]; then
    echo "$name: sections ${differing[*]}"
  else
    echo "$name: the same sections, but not the same file (headers or layout)"
  fi
}
