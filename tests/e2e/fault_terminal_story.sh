#!/usr/bin/env bash
# The terminal the editor is given: shrunk to 60 x 20 it shows a waiting
# screen and drops the keys typed there, grown back it draws the whole screen
# again; too small at the start it waits, and Esc there exits 1; no terminal
# at all, it says so in one line and exits 1.
. "$(dirname "$0")/fault_lib.sh"
export LC_ALL=C.UTF-8  # character counts of the captured rows

text_is() {
    e2e_screen | cmp -s - "$1"
}
wait_text() {
    _e2e_poll_until 10 text_is "$1" ||
        { e2e_screen | diff "$1" - | head -20; e2e_fail "the screen never became the one wanted"; }
}

dir=$(e2e_tmpdir)
fault_old_file "$dir"
title="[ Extended Comm Port Specification ]"

echo "== the port dialog as it looks without any resizing"
e2e_start -d "$dir" "$(e2e_editor R)"
e2e_wait_for "Lock Port"
e2e_send Enter
e2e_wait_for "COM4:"
e2e_send Down Down Enter
e2e_wait_for "$title"
e2e_screen >"$E2E_DIR/dialog.text"
e2e_stop

echo "== shrunk to 60 x 20 at the pick-list: a waiting screen, keys go nowhere, grown back all is drawn"
e2e_start -d "$dir" "$(e2e_editor R)"
e2e_wait_for "Lock Port"
e2e_send Enter
e2e_wait_for "COM4:"
e2e_screen >"$E2E_DIR/list.text"
e2e_resize 60x20
e2e_wait_for "needs 80 x 24, this terminal is 60 x 20; enlarge it"
e2e_screen | grep -qF "COM4:" && e2e_fail "the form stayed beside the waiting screen"
read=$(e2e_bytes_read)
e2e_send Down Down Enter Escape  # 3 + 3 + 1 + 1 bytes
e2e_wait_read $((read + 8))
e2e_resize 80x25
# Text, not colours: a blank's foreground, which cannot be seen, may differ.
wait_text "$E2E_DIR/list.text"
# The keys typed while it waited were dropped: the list is where it was.
e2e_send Down Down Enter
e2e_wait_for "$title"
wait_text "$E2E_DIR/dialog.text"
# Still the same dialog: it takes its keys and the form goes on.
e2e_send Enter Enter
e2e_wait_gone "$title"
e2e_wait_for "19200"
e2e_send Escape
e2e_wait_for "│ Autobaud"
e2e_send Escape
e2e_wait_gone "│ Autobaud"
e2e_send Escape
e2e_expect_status 0
e2e_stty_same
fault_same_file "$dir"
e2e_stop

echo "== too small at the start: the waiting screen, Esc or Ctrl-C quits with 1"
for case in 79x25:Escape 60x20:C-c 80x23:Escape; do
    size=${case%:*}
    e2e_start -s "$size" -d "$dir" "$(e2e_editor R)"
    e2e_wait_for "needs 80 x 24, this terminal is ${size/x/ x }"
    e2e_wait_for "Esc quits"
    e2e_send "${case#*:}"
    e2e_expect_status 1
    e2e_expect_eq "$size: message" "$(e2e_stderr)" \
        "quenlor-config: the terminal is $size; it needs to be at least 80x24"
    [ -z "$(e2e_screen | tr -d ' \n')" ] || e2e_fail "$size: the waiting screen stayed"
    e2e_stty_same
    fault_same_file "$dir"
    e2e_stop
done

echo "== no terminal"
for redirect in "</dev/null:input" ">/dev/null:output"; do
    e2e_start -d "$dir" "$(e2e_editor R) ${redirect%:*}"
    e2e_expect_status 1
    e2e_expect_eq "${redirect%:*}: message" "$(e2e_stderr)" \
        "quenlor-config: standard ${redirect#*:} is not a terminal"
    [ -z "$(e2e_screen | tr -d ' \n')" ] || e2e_fail "${redirect%:*}: drew before failing"
    e2e_stty_same
    fault_same_file "$dir"
    e2e_stop
done

e2e_pass
