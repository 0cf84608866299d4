#!/usr/bin/env bash
# completion-test.sh KP50 COMPLETION_FILE: completes kp50 command lines as bash would and checks
# the candidates read from the program's --help.
set -uo pipefail
kp50=$1
source /usr/share/bash-completion/bash_completion
source "$2"
status=0

# complete WORD... : the candidates for the last word of "kp50 WORD...".
complete_line() {
    COMP_WORDS=("$kp50" "$@")
    COMP_CWORD=$#
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _kp50
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

expect() {  # expect "WORDS" "CANDIDATES"
    local got
    read -r -a words <<<"$1"
    [[ $1 == *" " ]] && words+=("")
    got=$(complete_line "${words[@]}" | tr '\n' ' ' | sed 's/ $//')
    if [[ $got != "$2" ]]; then
        echo "kp50 $1<TAB>: got '$got', want '$2'" >&2
        status=1
    fi
}

expect "p" "ports probe put"
expect "--card r" "rename rm"
expect "--port L" "LPT1 LPT2 LPT3 LPT4"
expect "--" "--card --help --port --virtual-player"
expect "put --" "--at --bitrate --convert --json --no-convert --yes"
expect "--card ls --" "--json"
expect "virtual " "create serve-port"
exit $status
