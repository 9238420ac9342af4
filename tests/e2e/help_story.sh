#!/usr/bin/env bash
# Help on F1: the field's own text in pages, a cross-reference followed, help
# over a pick-list that stays up afterwards, and a missing help file.
. "$(dirname "$0")/lib.sh"

dir=$(e2e_tmpdir)
cp "$QUENLOR_BUILD/CONFIG.HLP" "$dir/CONFIG.HLP" || e2e_fail "the build made no CONFIG.HLP"
e2e_old_file "$dir"

e2e_start -d "$dir" "$(e2e_editor R)"
e2e_wait_for "Modem Initialization String:"

# The modem field's help, two pages.
e2e_send F1
e2e_wait_for "[ Help ]"
e2e_wait_for "MODEM INITIALIZATION STRING"
e2e_wait_for "─────PgDn"
e2e_send NPage
e2e_wait_for "COMMON MODEM COMMANDS"
e2e_wait_for "─────PgUp"
# Its cross-references: the bar starts on the first, Enter follows it.
e2e_send Enter
e2e_wait_for "INITIAL RATE (BPS)"
e2e_send Escape
e2e_wait_gone "[ Help ]"
e2e_wait_for "[F1]=Help"

# F1 again shows the field's own help, not the one followed.
e2e_send F1
e2e_wait_for "MODEM INITIALIZATION STRING"
e2e_send Escape
e2e_wait_gone "[ Help ]"

# Over the port pick-list: the port's help, then the pick-list again.
e2e_send Enter
e2e_wait_for "COM4:"
e2e_send F1
e2e_wait_for "COM PORT"
e2e_send Enter
e2e_wait_for "PORT ADDRESS AND IRQ"
e2e_send Escape
e2e_wait_gone "[ Help ]"
e2e_wait_for "COM4:"
e2e_send Escape
e2e_wait_for "19200"

# Without the file, F1 says so and any key closes the window.
rm "$dir/CONFIG.HLP"
e2e_send F1
e2e_wait_for "Help file not found:  CONFIG.HLP"
e2e_wait_for "Press a key to continue."
e2e_type x
e2e_wait_gone "[ Help ]"
e2e_wait_for "19200"

# Out through the autobaud pick-list, then Esc in the answer text.
e2e_send Escape
e2e_wait_for "│ Autobaud"
e2e_send Escape
e2e_wait_gone "│ Autobaud"
e2e_send Escape
e2e_expect_status 0
e2e_stty_same
e2e_old_file_kept "$dir"
e2e_pass
