# bash completion for kp50. The commands and their options are read from "kp50 --help", so the
# completion always matches the installed program.

_kp50_help() {
    "${1:-kp50}" --help 2>/dev/null
}

_kp50() {
    local cur prev words cword
    _init_completion || return

    local help command="" i
    help=$(_kp50_help "${words[0]}")
    # The command is the first word that is neither an option nor an option's value.
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --virtual-player | --port) ((i++)) ;;
            -*) ;;
            *) command=${words[i]}; break ;;
        esac
    done

    case $prev in
        --virtual-player | --to) _filedir -d; return ;;
        --port) COMPREPLY=($(compgen -W "LPT1 LPT2 LPT3 LPT4" -- "$cur")); return ;;
    esac

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--virtual-player --port --card --help" -- "$cur"))
        else
            local commands
            commands=$(sed -n '/^commands:/,$ s/^  \([a-z][a-z-]*\) .*/\1/p' <<<"$help")
            COMPREPLY=($(compgen -W "$commands help" -- "$cur"))
        fi
        return
    fi

    if [[ $cur == -* ]]; then
        local usage
        usage=$(sed -n "/^commands:/,\$ s/^  $command \(.*\)/\1/p" <<<"$help")
        COMPREPLY=($(compgen -W "$(grep -o -- '--[a-z-]*' <<<"$usage" | sort -u)" -- "$cur"))
        return
    fi
    case $command in
        probe | put) _filedir ;;
        virtual) [[ $cword -eq $((i + 1)) ]] && COMPREPLY=($(compgen -W "create serve-port" -- "$cur")) || _filedir -d ;;
    esac
} &&
    complete -F _kp50 kp50
