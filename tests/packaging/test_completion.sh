#!/usr/bin/env bash
# The bash completion as bash runs it: COMP_WORDS in, COMPREPLY out.
# Usage: test_completion.sh COMPLETION-FILE
set -u
source "$1"
failures=0
expect() {  # expect "WORDS..." WANTED
  local line=$1 want=$2
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _tavrin_cli
  local got="${COMPREPLY[*]}"
  if [[ $got == "$want" ]]; then
    echo "ok: '$line' -> $got"
  else
    echo "FAIL: '$line' gives '$got', not '$want'"
    failures=$((failures + 1))
  fi
}
expect "tavrin-cli wri" "write"
expect "tavrin-cli write sen" "sensor-type"
expect "tavrin-cli -p /dev/ttyUSB0 -b 19200 write sensor-type PT" "PT100 PT1000"
expect "tavrin-cli --channel 2 write parity e" "even"
expect "tavrin-cli read module" "module-temperature"
expect "tavrin-cli write mod" ""
expect "tavrin-cli --par" "--parity"
expect "tavrin-cli -P o" "odd"
expect "tavrin-cli --lang " "en zh"
expect "tavrin-cli read id " ""
expect "tavrin-cli -a " "1 1-247"
expect "tavrin-cli dump --stations " "1-247"
expect "tavrin-cli --station 1-3 d" "detect dump"
expect "tavrin-cli regs w" "write"
expect "tavrin-cli --rts " "up down off"
expect "tavrin-cli --ec" "--echo"
[ "$failures" -eq 0 ]
