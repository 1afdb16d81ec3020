#!/usr/bin/env bash
# The manual page, as man shows it, has the sections a reader of lptwatch(1)
# looks for, in this order, and the facts each must state.
# Usage: manual_sections.sh PAGE
set -euo pipefail
page=$1
# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"

# Wide enough that no line breaks, so that no word is hyphenated.
text=$(MANWIDTH=400 man --local-file "$page" 2>&1 | col -bx)
headings=$(grep -E '^[A-Z][A-Z ]+$' <<<"$text")
expected="NAME
SYNOPSIS
DESCRIPTION
KEYS
EXIT STATUS
FILES
PERMISSIONS
WHEN IT REFUSES
DOS PROGRAM
SEE ALSO"
[ "$headings" = "$expected" ] || fail "the sections are"$'\n'"$headings"$'\n'"instead of"$'\n'"$expected"

# Each fact as it reads once the lines are joined, one per line.
flowing=$(tr -s ' \n' '  ' <<<"$text")
while read -r fact; do
  grep -q -F -- "$fact" <<<"$flowing" || fail "the page never says '$fact'"
done <<'FACTS'
PORT #378:255
/dev/tty
Standard output and standard input are not used
control keycode 119 = Break
dumpkeys | grep -w 119
loadkeys /usr/share/lptwatch/ctrl-break.map
/usr/lib/modules-load.d/lptwatch.conf
Installed from source, these three are under /usr/local instead: /usr/local/lib/modules-load.d/lptwatch.conf /usr/local/share/lptwatch/ctrl-break.map /usr/local/share/lptwatch/LPTWATCH.COM
Ctrl+Break is the Pause key
terminal's Break key
has no break key
kill -INT
255 The break key was pressed.
0 A key was pressed.
1 The port could not be opened
SIGTERM, SIGHUP or SIGQUIT
/dev/port
setcap cap_sys_rawio+ep /usr/bin/lptwatch
drops every privilege
refuses port access to every user
kernel_lockdown(7)
bounding set
LPTWATCH.COM
8086 or any later processor
FACTS
echo "ok: $(wc -l <<<"$headings") sections"
