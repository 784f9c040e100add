# bash completion for tavrin-cli: commands, items, options, port names and list values.

_tavrin_cli_values() {
  # The list values of a write item, in English; the Chinese texts are taken too.
  case $1 in
    baud) echo "1200 2400 4800 9600 19200 38400 57600 115200" ;;
    parity) echo "none odd even" ;;
    stop-bits) echo "1 1.5 2" ;;
    enable) echo "On Off" ;;
    range) echo "Auto 1K 10K 100K 1M" ;;
    sensor-type) echo "NTC PT100 PT1000" ;;
  esac
}

_tavrin_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local commands="ports detect scan read write restart reset-comm dump apply watch commission calibrate regs help"
  local read_items="temperature resistance id module-temperature address baud parity stop-bits enable range sensor-type b-value k-value line-loss error-output"
  local write_items="address baud parity stop-bits enable range sensor-type b-value k-value line-loss error-output"
  local flags="--help --version --verbose --demo --demo-live --json --with-comm --all --echo --force -h -V -v -j"
  local valued="--port --baud --parity --stop --station --timeout --retries --channel --format --interval --count --csv --ports --stations --rates --lang --restart-guard --reset-guard --demo-modules --demo-bench --report --html --pdf --operator --reference --tolerance --batch --rts --rts-delay -p -b -P -s -a -o -c"

  case $prev in
    -p | --port)
      local ports
      ports=$(tavrin-cli ports 2>/dev/null | cut -f1,2 | tr '\t' '\n')
      COMPREPLY=($(compgen -W "$ports" -- "$cur"))
      return ;;
    -b | --baud) COMPREPLY=($(compgen -W "1200 2400 4800 9600 19200 38400 57600 115200" -- "$cur")); return ;;
    -P | --parity) COMPREPLY=($(compgen -W "none odd even" -- "$cur")); return ;;
    -s | --stop | -c | --channel) COMPREPLY=($(compgen -W "1 2" -- "$cur")); return ;;
    --format) COMPREPLY=($(compgen -W "tenths hundredths float whole" -- "$cur")); return ;;
    --lang) COMPREPLY=($(compgen -W "en zh" -- "$cur")); return ;;
    --rts) COMPREPLY=($(compgen -W "up down off" -- "$cur")); return ;;
    # A station or a list of them (read, dump, watch, apply); scan and dump take --stations.
    -a | --station) COMPREPLY=($(compgen -W "1 1-247" -- "$cur")); return ;;
    --stations) COMPREPLY=($(compgen -W "1-247" -- "$cur")); return ;;
    --csv | --report | --html) COMPREPLY=($(compgen -f -- "$cur")); return ;;
  esac
  for word in $valued; do [[ $prev == "$word" ]] && return; done

  # The command and its words so far, skipping options and their values.
  local i command="" args=()
  for ((i = 1; i < COMP_CWORD; i++)); do
    local w=${COMP_WORDS[i]} skip=0
    for word in $valued; do [[ $w == "$word" ]] && skip=1; done
    if ((skip)); then ((i++)); continue; fi
    [[ $w == -* ]] && continue
    if [[ -z $command ]]; then command=$w; else args+=("$w"); fi
  done

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$flags $valued" -- "$cur"))
    return
  fi
  if [[ -z $command ]]; then
    COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    return
  fi
  case $command in
    read) ((${#args[@]} == 0)) && COMPREPLY=($(compgen -W "$read_items" -- "$cur")) ;;
    write)
      if ((${#args[@]} == 0)); then
        COMPREPLY=($(compgen -W "$write_items" -- "$cur"))
      elif ((${#args[@]} == 1)); then
        COMPREPLY=($(compgen -W "$(_tavrin_cli_values "${args[0]}")" -- "$cur"))
      fi ;;
    # regs read ADDR [COUNT], regs write ADDR VALUE...: the addresses are the user's.
    regs) ((${#args[@]} == 0)) && COMPREPLY=($(compgen -W "read write" -- "$cur")) ;;
    apply | commission) ((${#args[@]} == 0)) && COMPREPLY=($(compgen -f -X '!*.json' -- "$cur") $(compgen -d -- "$cur")) ;;
  esac
}

complete -F _tavrin_cli tavrin-cli
