#!/usr/bin/env bash
# Every option a program's --help names is in its man page, and for
# tavrin-cli every command and option in both completions too, so that a new
# option cannot be left out of them.
# Usage: test_manual.sh PACKAGING-DIR TAVRIN-CLI TAVRIN-SIM [TAVRIN-TOOL]
set -u
packaging=$1 cli=$2 sim=$3 tool=${4:-}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The options of a help text: --long and, in "-x, --long", the letter.
options_of() { grep -oE -- '(^|[ ,[|(])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[ ,[|(]//' | grep -E -- '^(--[a-z]|-[A-Za-z]$)' | sort -u; }
# A man page as text to search: roff's \- is a hyphen, its fonts are gone.
man_text() { sed -E 's/\\-/-/g; s/\\f[BIRP]//g' "$1"; }

check_program() {  # name help-text
  local name=$1 help=$2 page man opt
  page=$packaging/man/$name.1.in
  man=$(man_text "$page")
  for opt in $(options_of <<<"$help"); do
    # Qt's own options, which the window's help only mentions.
    case $opt in -platform | -style) continue ;; esac
    grep -qE -- "(^|[^A-Za-z0-9-])$opt([^A-Za-z0-9-]|$)" <<<"$man" && echo "ok: $name(1) names $opt" ||
      fail "$name --help names $opt, $page does not"
  done
}

cli_help=$("$cli" --help)
check_program tavrin-cli "$cli_help"
check_program tavrin-sim "$("$sim" --help)"
[ -z "$tool" ] || check_program tavrin-tool "$(QT_QPA_PLATFORM=offscreen "$tool" --help 2>&1)"

# tavrin-cli's commands: the words at the start of the help's command lines.
commands=$(sed -n '/^Commands:/,/^$/p' <<<"$cli_help" | grep -oE '^  [a-z][a-z-]+' | tr -d ' ')
[ -n "$commands" ] || fail "no commands found in tavrin-cli --help"
man=$(man_text "$packaging/man/tavrin-cli.1.in")
for c in $commands; do
  grep -qE -- "^\.B[IR]? \"?$c\b" <<<"$man" && echo "ok: tavrin-cli(1) has the command $c" ||
    fail "tavrin-cli --help has the command $c, its man page does not"
done
for completion in tavrin-cli.bash _tavrin-cli; do
  file=$packaging/completion/$completion
  for word in $commands $(options_of <<<"$cli_help"); do
    grep -qE -- "(^|[^A-Za-z0-9-])$word([^A-Za-z0-9-]|$)" "$file" && echo "ok: $completion completes $word" ||
      fail "tavrin-cli --help names $word, $completion does not complete it"
  done
done
echo "$failures failed"
[ "$failures" -eq 0 ]
