# Bash completion for zai: subcommands, options, administration commands and their NAME=.
# The command and parameter names come from `zai help --names`, so they follow the program.
_zai() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local sub=${COMP_WORDS[1]} zai=${COMP_WORDS[0]}
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    COMPREPLY=($(compgen -W "exec script decode encode help serve --help --version" -- "$cur"))
    return
  fi
  case $prev in
    --qmgr | --wait) return ;;
    -o | --output)
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
  esac
  case $sub in
    exec | help)
      # The administration command is the first word that is not an option of exec's.
      local i command=
      for ((i = 2; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
          --qmgr | --wait) ((i++)) ;;
          -*) ;;
          *)
            command=${COMP_WORDS[i]}
            break
            ;;
        esac
      done
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--qmgr --wait --json --help" -- "$cur"))
      elif [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$("$zai" help --names 2>/dev/null)" -- "$cur"))
      elif [[ $sub == exec ]]; then
        compopt -o nospace 2>/dev/null
        COMPREPLY=($(compgen -W "$("$zai" help --names "$command" 2>/dev/null)" -- "$cur"))
      fi
      ;;
    script | decode | encode | serve)
      if [[ $cur == -* ]]; then
        local options="--help"
        [[ $sub == script ]] && options+=" --qmgr --wait --json --keep-going"
        [[ $sub == decode ]] && options+=" --json"
        [[ $sub == encode ]] && options+=" --output"
        [[ $sub == serve ]] && options+=" --qmgr"
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
      else
        COMPREPLY=($(compgen -f -- "$cur"))
      fi
      ;;
  esac
}
complete -F _zai zai
