#!/usr/bin/env bash
# Another program leaves the terminal in a state the editor does not draw
# for: letters as line glyphs (G0 or a shift to G1), insert mode, a scroll
# region, origin mode, no autowrap. Ctrl-L puts the terminal back first, so
# the screen comes back whole, and the bar moves after it as before; on a
# UTF-8 terminal, a vt100 drawing lines with its alternate set, and the
# Linux console's description.
. "$(dirname "$0")/lib.sh"

dir=$(e2e_tmpdir)
e2e_old_file "$dir"

_e2e_screen_is() {
    [ "$(e2e_screen)" = "$1" ] && [ "$(e2e_cursor)" = "$2" ]
}

# Each kind of garbage: its name, then the bytes the other program leaves.
kinds=(
    "G0 as line drawing" $'\033(0'
    "shifted to G1 as line drawing" $'\033)0\016'
    "insert mode" $'\033[4h'
    "a scroll region" $'\033[5;10r'
    "origin mode in a scroll region" $'\033[3;20r\033[?6h'
    "no autowrap" $'\033[?7l'
    "all of them" $'\033(0\033[4h\033[5;10r\033[?6h\033[?7l'
)

# mend VARIANT START-OPTION... -- EDITOR-ARG...: the port pick-list open,
# each garbage in turn. In the screen-reader mode the cursor follows the bar.
mend() {
    local variant=$1 start=()
    shift
    while [ "$1" != -- ]; do start+=("$1"); shift; done
    shift
    e2e_start -d "$dir" "${start[@]}" "$(e2e_editor "$@")"
    local pane_tty
    pane_tty=$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_tty}')
    e2e_wait_for "Modem Initialization String:"
    e2e_send Tab
    e2e_wait_for "COM4:"
    local list list_cursor down down_cursor
    list=$(e2e_screen)
    list_cursor=$(e2e_cursor)
    e2e_send Down
    e2e_wait_cursor "8 29 1"
    down=$(e2e_screen)
    down_cursor=$(e2e_cursor)
    e2e_send Up
    _e2e_poll 10 "$variant: the bar did not come back" _e2e_screen_is "$list" "$list_cursor"
    local i
    for ((i = 0; i < ${#kinds[@]}; i += 2)); do
        local name="$variant, ${kinds[i]}"
        # The garbage, then text of its own, so the story knows it arrived.
        printf '%s\033[12;3Hnoise here' "${kinds[i + 1]}" >"$pane_tty"
        _e2e_poll 10 "$name: the noise never showed" _e2e_screen_changed "$list"
        e2e_send C-l
        _e2e_poll 10 "$name: Ctrl-L did not draw the list again" \
            _e2e_screen_is "$list" "$list_cursor"
        e2e_send Down
        _e2e_poll 10 "$name: the bar's move drew wrong" _e2e_screen_is "$down" "$down_cursor"
        e2e_send Up
        _e2e_poll 10 "$name: the bar's way back drew wrong" \
            _e2e_screen_is "$list" "$list_cursor"
        echo "ok: $name"
    done
    # Every field after the port opens its own list: the story ends here.
    e2e_signal TERM
    e2e_expect_status 143
    e2e_stop
}

_e2e_screen_changed() {
    [ "$(e2e_screen)" != "$1" ]
}

mend "UTF-8" -- --screen-reader R
mend "vt100" -e TERM=vt100 -e LC_ALL=C -- R
mend "linux" -e TERM=linux -- --screen-reader R
e2e_old_file_kept "$dir"

e2e_pass
