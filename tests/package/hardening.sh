#!/usr/bin/env bash
# Each ELF given carries what the hardening flags leave in a binary: a
# position-independent executable, every symbol bound at start-up with the
# relocations read-only after (full RELRO), the stack protector's and the C
# library's checked functions, where the debug information is still there
# the hardening options in every compilation unit, and, where the symbols
# are, an endbr64 landing pad at the entry of main (control-flow protection).
# Usage: hardening.sh ELF...
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"

check_hardened() {
  local elf=$1 header dynamic imports unhardened
  header=$(readelf --file-header --wide "$elf")
  dynamic=$(readelf --dynamic --wide "$elf")
  imports=$(readelf --dyn-syms --wide "$elf" | awk '$7 == "UND" { sub("@.*", "", $8); print $8 }')

  grep -q -E '^ *Type: +DYN ' <<<"$header" || fail "$elf is not a position-independent executable"
  grep -q -E '\(FLAGS\) +.*\<BIND_NOW\>' <<<"$dynamic" || fail "$elf has no BIND_NOW in FLAGS"
  grep -q -E '\(FLAGS_1\) +Flags:.*\<NOW\>' <<<"$dynamic" || fail "$elf has no NOW in FLAGS_1"
  grep -q -E '\(FLAGS_1\) +Flags:.*\<PIE\>' <<<"$dynamic" || fail "$elf has no PIE in FLAGS_1"
  readelf --program-headers --wide "$elf" | grep -q -E '^ *GNU_RELRO ' ||
    fail "$elf has no GNU_RELRO segment"
  grep -q -x __stack_chk_fail <<<"$imports" || fail "$elf does not call __stack_chk_fail"
  grep -v -x __stack_chk_fail <<<"$imports" | grep -q -E '^__.+_chk$' ||
    fail "$elf calls no fortified (__*_chk) function"

  # Where the debug information is still there, each compilation unit names
  # the options it was compiled with: every one of the program's own must
  # have been hardened, not merely the ones that leave the symbols above.
  unhardened=$(readelf --debug-dump=info "$elf" | awk '
    /DW_TAG_compile_unit/ { unit = 1; producer = "" }
    unit && /DW_AT_producer/ { producer = $0 }
    unit && /DW_AT_name/ {
      name = $0
      sub(/^[^:]*: (\([^)]*\): )?/, "", name)
      if (producer ~ /GNU C/ && (producer !~ / -fstack-protector-strong/ ||
          producer !~ / -fcf-protection/ || producer !~ / -fPIE/))
        print name
      unit = 0
    }')
  [ -z "$unhardened" ] || fail "$elf has code compiled without the hardening flags:"$'\n'"$unhardened"

  if readelf --section-headers --wide "$elf" | grep -q -F ' .symtab '; then
    objdump --disassemble=main --no-show-raw-insn "$elf" |
      awk '/<main>:$/ { getline; print $2; exit }' | grep -q -x endbr64 ||
      fail "main in $elf does not begin with endbr64"
  fi
  echo "ok: $elf"
}

[ $# -gt 0 ] || fail "usage: hardening.sh ELF..."
for elf in "$@"; do check_hardened "$elf"; done
