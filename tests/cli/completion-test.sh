#!/usr/bin/env bash
# Drives the bash completion of kivosync-cli the way bash does on Tab: COMP_WORDS and COMP_CWORD
# set, the completion function called, COMPREPLY read. Commands, options, the values of options
# (kind lists after commas, cipher names, "--kinds=" split by bash), .kivo files and folders where
# a database goes (and named pairs after "@"), logged runs where a run goes, pairs where a pair
# goes. Then zsh reads its script (when zsh is there).
#
# Usage: completion-test.sh BASH_SCRIPT ZSH_SCRIPT
set -uo pipefail
bash_script="$1"
zsh_script="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/files/folder" "$work/state/kivosync/runs" "$work/config/kivosync"
touch "$work/files/first.kivo" "$work/files/second.kivo" "$work/files/notes.txt"
touch "$work/state/kivosync/runs/20240601-120000-042-3f9a.jsonl" "$work/state/kivosync/runs/20240602-080000-007-0b1c.jsonl"
printf '# pairs\n[laptop]\nDB1 = /a.kivo\n  [ office-2 ]\n[not a name]\n' >"$work/config/kivosync/pairs.ini"
export XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config"
cd "$work/files"

# shellcheck source=/dev/null
source "$bash_script" || { echo "completion test: the script does not load" >&2; exit 1; }
[[ "$(complete -p kivosync-cli 2>/dev/null)" == *"-F _kivosync_cli"* ]] || {
    echo "completion test: nothing is registered for kivosync-cli" >&2
    exit 1
}

failures=0
# expect "WORDS OF THE LINE|" "EXPECTED REPLIES (sorted, blank-separated)"; the last word of the
# line is the one being completed ("" for a new one).
expect() {
    local -a line
    read -ra line <<<"${1%|}"
    [[ $1 == *" |" ]] && line+=("")
    COMP_WORDS=("${line[@]}")
    COMP_CWORD=$((${#line[@]} - 1))
    COMP_LINE="${line[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _kivosync_cli kivosync-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    local got
    got="$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ')"
    got="${got% }"
    if [[ $got != "$2" ]]; then
        echo "completion test: '$1' offered '$got', expected '$2'" >&2
        failures=$((failures + 1))
    fi
}

expect "kivosync-cli |" "completion create help info log pair pairs restore-item sync"
expect "kivosync-cli re|" "restore-item"
expect "kivosync-cli --v|" "--version"
expect "kivosync-cli sync --dr|" "--dry-run"
expect "kivosync-cli sync first.kivo --no-|" "--no-delete --no-private"
expect "kivosync-cli sync -|" "$(printf '%s\n' --to2 --to1 --both-ways --kinds --delete --no-delete --private --no-private \
    --force-delete --dry-run -n --verbose -v --quiet -q --yes --upgrade --json --help -h | sort | tr '\n' ' ' | sed 's/ $//')"
expect "kivosync-cli sync |" "first.kivo folder second.kivo"
expect "kivosync-cli sync -n first.kivo s|" "second.kivo"
expect "kivosync-cli sync first.kivo second.kivo --kinds |" "contacts mail notes passwords tasks todos"
expect "kivosync-cli sync --kinds no|" "notes"
expect "kivosync-cli sync --kinds notes,t|" "notes,tasks notes,todos"
expect "kivosync-cli sync --kinds = pa|" "passwords"
expect "kivosync-cli sync --kinds notes first.kivo |" "first.kivo folder second.kivo"
expect "kivosync-cli create new.kivo --cipher twofish|" "twofish128 twofish256"
expect "kivosync-cli create --json |" "first.kivo folder second.kivo"
expect "kivosync-cli info fo|" "folder"
expect "kivosync-cli info --up|" "--upgrade"
expect "kivosync-cli log |" "20240601-120000-042-3f9a 20240602-080000-007-0b1c"
expect "kivosync-cli restore-item 20240601|" "20240601-120000-042-3f9a"
expect "kivosync-cli restore-item 20240601-120000-042-3f9a |" ""
expect "kivosync-cli restore-item --db |" "first.kivo folder second.kivo"
expect "kivosync-cli help s|" "sync"
expect "kivosync-cli completion |" "bash zsh"
expect "kivosync-cli sync -- -|" ""
expect "kivosync-cli sync @|" "@laptop @office-2"
expect "kivosync-cli sync @l|" "@laptop"
expect "kivosync-cli pair |" "add remember remove"
expect "kivosync-cli pair remove |" "laptop office-2"
expect "kivosync-cli pair add home |" "first.kivo folder second.kivo"
expect "kivosync-cli pair add home first.kivo --log|" "--login1 --login2"

if command -v zsh >/dev/null; then
    zsh -n "$zsh_script" || { echo "completion test: zsh cannot read its script" >&2; failures=$((failures + 1)); }
    head -1 "$zsh_script" | grep -qx '#compdef kivosync-cli' || {
        echo "completion test: the zsh script does not name kivosync-cli" >&2
        failures=$((failures + 1))
    }
fi

if ((failures > 0)); then
    exit 1
fi
echo "completion test: passed"
