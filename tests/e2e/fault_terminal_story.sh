#!/usr/bin/env bash
# The terminal the editor is given: shrunk to 60 x 20 and grown back it draws
# the whole screen again, also what changed while it was small; too small at
# the start, or no terminal at all, it says so in one line and exits 1.
. "$(dirname "$0")/fault_lib.sh"
export LC_ALL=C.UTF-8  # character counts of the captured rows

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
e2e_screen_colours >"$E2E_DIR/dialog.screen"
e2e_screen >"$E2E_DIR/dialog.text"
e2e_stop

echo "== the dialog opened while the terminal is 60 x 20, then grown back"
e2e_start -d "$dir" "$(e2e_editor R)"
e2e_wait_for "Lock Port"
e2e_send Enter
e2e_wait_for "COM4:"
e2e_resize 60x20
e2e_wait_gone "[F1]=Help"
e2e_send Down Down Enter
# Only the part of the dialog that fits: its title runs past column 59.
e2e_wait_for "${title:0:24}"
e2e_screen | grep -qF "$title" && e2e_fail "drew past the terminal's edge"
for row in $(seq 0 19); do
    want=$(sed -n "$((row + 1))p" "$E2E_DIR/dialog.text")
    want=${want:0:60}
    got=$(e2e_row "$row")
    e2e_expect_eq "row $row at 60 x 20" "${got%"${got##*[! ]}"}" "${want%"${want##*[! ]}"}"
done
e2e_resize 80x25
fault_wait_screen "$E2E_DIR/dialog.screen"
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

echo "== too small at the start"
for size in 79x25 80x24 60x20; do
    e2e_start -s "$size" -d "$dir" "$(e2e_editor R)"
    e2e_expect_status 1
    e2e_expect_eq "$size: message" "$(e2e_stderr)" \
        "quenlor-config: the terminal is $size; it needs to be at least 80x25"
    [ -z "$(e2e_screen | tr -d ' \n')" ] || e2e_fail "$size: drew before failing"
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
