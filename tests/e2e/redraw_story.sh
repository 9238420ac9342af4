#!/usr/bin/env bash
# Line noise, or another program writing to the terminal, garbles the
# screen: Ctrl-L draws it whole again from what the editor holds, in the
# form, a pick-list, help, the port dialog and the confirmation, and the
# session goes on as if nothing had happened. The waiting screen of a
# terminal too small for the form is drawn again too.
. "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

dir=$(e2e_tmpdir)
e2e_old_file "$dir"
cp "${QUENLOR_BUILD:?}/CONFIG.HLP" "$dir/CONFIG.HLP"

e2e_start -d "$dir" "$(e2e_editor R)"
pane_tty=$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_tty}')

_e2e_screen_is() {
    [ "$(e2e_screen)" = "$1" ] && [ "$(e2e_cursor)" = "$2" ]
}

# garble NAME: noise written to the pane's terminal from outside, then
# Ctrl-L; the screen and the cursor must come back as they were.
garble() {
    local before cursor
    before=$(e2e_screen)
    cursor=$(e2e_cursor)
    printf '\033[2J\033[5;20HNOISE ~~~ \033[41m@@@@\033[m\033[12;3HNOISE\033[?25h' >"$pane_tty"
    e2e_wait_for "NOISE"
    e2e_send C-l
    _e2e_poll 10 "$1: the screen was not drawn again" _e2e_screen_is "$before" "$cursor"
    echo "ok: $1"
}

e2e_wait_for "Modem Initialization String:"
e2e_wait_for "[F1]=Help"
garble "the form"
e2e_send F1
e2e_wait_for "[ Help ]"
garble "help"
e2e_send Escape
e2e_wait_gone "[ Help ]"
e2e_send Enter
e2e_wait_for "COM4:"
garble "the port pick-list"
e2e_send Down Down Enter
e2e_wait_for "Port Address:"
garble "the port dialog"
e2e_type 2e85  # a COM4 without its address is never written
e2e_send Enter
e2e_wait_gone "Port Address:"
e2e_send F10
e2e_wait_for "Is this information correct?"
garble "the confirmation"
e2e_send n
e2e_wait_gone "Is this information correct?"
e2e_send Escape
e2e_expect_status 0
e2e_old_file_kept "$dir"
e2e_stop

# The waiting screen, at start and when the terminal shrinks mid-session.
e2e_start -s 60x20 -d "$dir" "$(e2e_editor R)"
pane_tty=$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_tty}')
e2e_wait_for "Esc quits"
garble "the waiting screen at start"
e2e_resize 80x25
e2e_wait_for "Modem Initialization String:"
e2e_resize 60x20
e2e_wait_for "enlarge it"
garble "the waiting screen"
e2e_resize 80x25
e2e_wait_for "Modem Initialization String:"
e2e_send Escape
e2e_expect_status 0
e2e_stop

e2e_pass
