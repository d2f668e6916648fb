#!/usr/bin/env bash
# Drives a completion function (mirelith-cli's or mirelith's, told by the script's name, which is
# the command's) over a table of command lines and compares the candidates it offers with the
# expected ones, once with bash-completion loaded (when it is installed) and once without it.
# Exits non-zero on any mismatch.
#
#   check-completion.sh [--cases FILE] path/to/{mirelith-cli,mirelith} [path/to/bash_completion]
#
# With --cases the lines of FILE are the table instead of the command's below, in its form;
# "$images" and "$files" stand for the pictures and the files of the folder the cases run in.
set -u

case_file=""
if [[ ${1-} == --cases ]]; then
    case_file=$(cd "$(dirname "${2:?--cases needs a file}")" && pwd)/$(basename "$2")
    shift 2
fi
script=${1:?usage: check-completion.sh [--cases FILE] COMPLETION-SCRIPT [BASH_COMPLETION]}
script=$(cd "$(dirname "$script")" && pwd)/$(basename "$script")
bash_completion=${2:-/usr/share/bash-completion/bash_completion}

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch -- a.bmp b.BMP c.Bmp note.txt -dash.txt
mkdir sub && touch sub/d.bmp

images="a.bmp b.BMP c.Bmp sub"
files="-dash.txt a.bmp b.BMP c.Bmp note.txt sub"

# The line up to the cursor | the candidates expected, in any order.
cli_cases=(
    "mirelith-cli |conceal decrypt encrypt hide info reveal seal uncover unseal"
    "mirelith-cli re|reveal"
    "mirelith-cli s|seal"
    "mirelith-cli un|uncover unseal"
    "mirelith-cli c|conceal"
    "mirelith-cli -|--help --version"
    "mirelith-cli --help |"
    "mirelith-cli bogus |"
    "mirelith-cli hide |$images"
    "mirelith-cli hide a|a.bmp"
    "mirelith-cli hide sub/|sub/d.bmp"
    "mirelith-cli hide a.bmp |$files"
    "mirelith-cli hide a.bmp note.txt |"
    "mirelith-cli hide a.bmp - |"
    "mirelith-cli hide -|--help --key --key-file --output --passphrase --passphrase-file"
    "mirelith-cli hide --key |"
    "mirelith-cli hide --key k |$images"
    "mirelith-cli hide --key=k a.bmp |$files"
    "mirelith-cli hide --key k --|--help --output"
    "mirelith-cli hide --key-file=note.txt -|--help --output"
    "mirelith-cli hide --output o.bmp -|--help --key --key-file --passphrase --passphrase-file"
    "mirelith-cli hide --key-file |$files"
    "mirelith-cli hide --key-file=n|note.txt"
    "mirelith-cli hide --output |$images"
    "mirelith-cli hide --output=|$images"
    "mirelith-cli hide --output=b|b.BMP"
    "mirelith-cli hide -- |$images"
    "mirelith-cli hide -- --|"
    "mirelith-cli reveal |$images"
    "mirelith-cli reveal -|--help --key --key-file --passphrase --passphrase-file"
    "mirelith-cli reveal a.bmp |"
    # A passphrase and a key exclude each other; --passphrase takes no value, --passphrase-file a file.
    "mirelith-cli hide --passphrase-file |$files"
    "mirelith-cli hide --passphrase-file=n|note.txt"
    "mirelith-cli hide --passphrase-file note.txt |$images"
    "mirelith-cli hide --passphrase |$images"
    "mirelith-cli hide --passphrase a.bmp |$files"
    "mirelith-cli hide --passphrase a.bmp note.txt |"
    "mirelith-cli hide --passphrase -|--help --output"
    "mirelith-cli hide --passphrase-file=note.txt --output o.bmp -|--help"
    "mirelith-cli hide --key-file note.txt --pass|"
    "mirelith-cli reveal --passphrase-file note.txt -|--help"
    "mirelith-cli reveal --key k --|--help"
    "mirelith-cli reveal --passphrase --key|"
    "mirelith-cli seal |$files"
    "mirelith-cli seal -|--help --passphrase --passphrase-file"
    "mirelith-cli seal --passphrase |$files"
    "mirelith-cli seal --passphrase note.txt |"
    "mirelith-cli seal note.txt --passphrase-file |$files"
    "mirelith-cli unseal --pass|--passphrase --passphrase-file"
    "mirelith-cli unseal --passphrase-file=note.txt -|--help"
    "mirelith-cli unseal --passphrase-file note.txt |$files"
    "mirelith-cli unseal --passphrase-file note.txt note.txt |"
    # conceal takes a picture and any file, and a passphrase but never a key.
    "mirelith-cli conceal |$images"
    "mirelith-cli conceal a.bmp |$files"
    "mirelith-cli conceal a.bmp note.txt |"
    "mirelith-cli conceal -|--help --output --passphrase --passphrase-file"
    "mirelith-cli conceal --passphrase -|--help --output"
    "mirelith-cli conceal --output o.bmp --passphrase-file=note.txt -|--help"
    "mirelith-cli conceal --output |$images"
    "mirelith-cli conceal --key|"
    "mirelith-cli uncover |$images"
    "mirelith-cli uncover a.bmp |"
    "mirelith-cli uncover -|--help --passphrase --passphrase-file"
    "mirelith-cli uncover --passphrase-file note.txt -|--help"
    "mirelith-cli info |$images"
    "mirelith-cli info -|--help"
    "mirelith-cli info --pass|"
    "mirelith-cli encrypt -|--help --key --key-file"
    "mirelith-cli decrypt --pass|"
    "mirelith-cli encrypt |$files"
    "mirelith-cli decrypt --key-file note.txt |$files"
    "mirelith-cli encrypt note.txt |"
)
window_cases=(
    "mirelith |$files"
    "mirelith a|a.bmp"
    "mirelith n|note.txt"
    "mirelith sub/|sub/d.bmp"
    "mirelith a.bmp note.txt |$files"
    "mirelith -|--cipher --help --version"
    "mirelith --|--cipher --help --version"
    "mirelith a.bmp -|--cipher --help --version"
    "mirelith --c|--cipher"
    "mirelith --cipher |$images"
    "mirelith --cipher=|$images"
    "mirelith --cipher=b|b.BMP"
    "mirelith --cipher a.bmp |$files"
    "mirelith --cipher a.bmp -|--help --version"
    "mirelith --cipher=a.bmp note.txt -|--help --version"
    # The cipher image may be named like an option.
    "mirelith --cipher -- -|--help --version"
    "mirelith --help |"
    "mirelith -h |"
    "mirelith a.bmp --version |"
    # After -- every word is a file, one that begins with a dash too.
    "mirelith -- |$files"
    "mirelith -- -|-dash.txt"
    "mirelith -- --cipher |$files"
    "mirelith -- --help |$files"
    # Qt's options that the window passes on take no file.
    "mirelith -platform |"
    "mirelith -style Fusion |$files"
)
case $(basename "$script") in
    mirelith-cli) cases=("${cli_cases[@]}") ;;
    mirelith) cases=("${window_cases[@]}") ;;
    *) cases=() ;;
esac
if [[ -n $case_file ]]; then
    mapfile -t cases <"$case_file"
fi

# Splits the line the way bash does with "=" in COMP_WORDBREAKS and calls the function.
complete_line() {
    local line=$1 piece
    local -a pieces
    COMP_WORDS=()
    read -ra pieces <<<"$line"
    for piece in "${pieces[@]}"; do
        while [[ $piece == *=* ]]; do
            [[ -n ${piece%%=*} ]] && COMP_WORDS+=("${piece%%=*}")
            COMP_WORDS+=("=")
            piece=${piece#*=}
        done
        [[ -n $piece ]] && COMP_WORDS+=("$piece")
    done
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    # The function bash would call for the command.
    local command=${COMP_WORDS[0]} registered function
    registered=$(complete -p "$command" 2>/dev/null) || return
    function=${registered#*-F }
    function=${function%% *}
    "$function" "$command" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//'
}

run_cases() {
    local mode=$1 entry line want got failed=0
    for entry in "${cases[@]}"; do
        line=${entry%%|*}
        want=${entry#*|}
        # shellcheck disable=SC2016 # the placeholders themselves, not expanded
        want=${want//'$images'/$images}
        # shellcheck disable=SC2016
        want=${want//'$files'/$files}
        want=$(tr ' ' '\n' <<<"$want" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//')
        got=$(complete_line "$line")
        if [[ $got == "$want" ]]; then
            printf 'ok   %-14s %-46s -> %s\n' "$mode" "'$line'" "$got"
        else
            printf 'FAIL %-14s %-46s -> %s (want %s)\n' "$mode" "'$line'" "$got" "$want"
            failed=1
        fi
    done
    return $failed
}

status=0
(
    # shellcheck source=/dev/null
    . "$script" && ! declare -F _init_completion >/dev/null && run_cases plain
) || status=1
if [[ -r $bash_completion ]]; then
    (
        # shellcheck source=/dev/null
        . "$bash_completion" && . "$script" && declare -F _init_completion >/dev/null &&
            run_cases bash-completion
    ) || status=1
else
    echo "skip bash-completion: $bash_completion not found"
fi
exit $status
