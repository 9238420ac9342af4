#!/usr/bin/env bash
# The sizes a terminal window comes in: 80 x 24 shows screen rows 1 to 24,
# 120 x 40 shows the screen centred, and a shrink to 60 x 20 shows a waiting
# screen until the terminal is large again, then the whole screen as it was;
# resized while suspended, it reads the size again when continued.
. "$(dirname "$0")/fault_lib.sh"
export LC_ALL=C.UTF-8  # character counts of the captured rows

dir=$(e2e_tmpdir)
fault_old_file "$dir"
cp "$QUENLOR_BUILD/CONFIG.HLP" "$dir/CONFIG.HLP" || e2e_fail "the build made no CONFIG.HLP"

# The form as it stands on an 80 x 25 terminal, the reference for the rest.
e2e_start -d "$dir" "$(e2e_editor R)"
e2e_wait_for "Lock Port"
e2e_screen >"$E2E_DIR/form.text"
e2e_stop
grep -q "Quenlor Configuration" <(sed -n 2p "$E2E_DIR/form.text") || e2e_fail "the title is not on row 1"

# Whether screen rows FIRST to 24 of the reference stand TOP rows down and
# LEFT columns right on the pane; the first that differs is in $E2E_WHY.
form_at() {
    local top=$1 left=$2 first=$3 row want got screen
    screen=$(e2e_screen)
    for row in $(seq "$first" 24); do
        want=$(sed -n "$((row + 1))p" "$E2E_DIR/form.text")
        got=$(sed -n "$((row + top + 1))p" <<<"$screen")
        got=${got:$left:80}
        got=${got%"${got##*[! ]}"} want=${want%"${want##*[! ]}"}
        if [ "$got" != "$want" ]; then
            E2E_WHY="screen row $row: got '$got', wanted '$want'"
            return 1
        fi
    done
}
# The frame drawn for the terminal's size: the old one may still be there.
wait_form_at() {
    e2e_wait_until "the form never stood at $1 $2" form_at "$@"
}

echo "== 80 x 24: screen rows 1 to 24, the cursor on its field"
e2e_start -s 80x24 -d "$dir" "$(e2e_editor R)"
wait_form_at -1 0 1
e2e_expect_eq "cursor" "$(e2e_cursor)" "3 7 1"
# Help, a pop-up of its own, fits as well.
e2e_send F1
e2e_wait_for "MODEM INITIALIZATION STRING"
e2e_send Escape
e2e_wait_gone "MODEM INITIALIZATION STRING"
e2e_send Escape
e2e_expect_status 0
e2e_stty_same
e2e_stop

echo "== 120 x 40: centred"
e2e_start -s 120x40 -d "$dir" "$(e2e_editor R)"
wait_form_at 7 20 0
e2e_expect_eq "cursor" "$(e2e_cursor)" "11 27 1"
e2e_expect_eq "the margins blank" "$(e2e_screen | sed -n '1,7p;33,40p' | tr -d ' \n')" ""

echo "== shrunk to 60 x 20 and back"
e2e_resize 60x20
e2e_wait_for "needs 80 x 24, this terminal is 60 x 20; enlarge it"
e2e_screen | grep -q "Lock Port" && e2e_fail "the form stayed beside the waiting screen"
read=$(e2e_bytes_read)
e2e_type "xyz"  # dropped: the editor does not see them
e2e_wait_read $((read + 3))
e2e_resize 120x40
wait_form_at 7 20 0
e2e_expect_eq "cursor" "$(e2e_cursor)" "11 27 1"
e2e_resize 80x24
wait_form_at -1 0 1
e2e_send Escape
e2e_expect_status 0
e2e_stty_same
e2e_stop

echo "== resized while suspended: placed for the new size once continued"
# The erase character changed meanwhile is the one Backspace is, and stays.
e2e_start -d "$dir" -e PS1='story$ ' "bash --norc --noprofile -i 2>/dev/tty"
e2e_wait_for 'story$'
e2e_type "$(e2e_editor R)"
e2e_send Enter
e2e_wait_for "Lock Port"
kill -TSTP "$(e2e_child_pid)" || e2e_fail "no editor under the shell"
e2e_wait_for "Stopped"
e2e_resize 120x40
e2e_type "fg"
e2e_send Enter
wait_form_at 7 20 0
e2e_wait_cursor "11 27 1"
kill -TSTP "$(e2e_child_pid)" || e2e_fail "no editor under the shell"
e2e_wait_for "Stopped"
e2e_resize 60x20
e2e_type "stty erase ^H"
e2e_send Enter
e2e_type "fg"
e2e_send Enter
e2e_wait_for "needs 80 x 24, this terminal is 60 x 20; enlarge it"
e2e_resize 80x25
e2e_wait_for "Lock Port"
e2e_send End C-h  # the erase character: one letter goes, not the word
e2e_wait_for "║   AT  "
e2e_send Escape
e2e_wait_for 'story$ fg'
e2e_type "stty -a"
e2e_send Enter
e2e_wait_for "; erase = ^H;"
fault_same_file "$dir"
e2e_pass
