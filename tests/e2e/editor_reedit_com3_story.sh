#!/usr/bin/env bash
# Re-editing a configuration: the port changed to COM3 through its pick-list,
# the address and IRQ typed into the dialog, and line 2 rewritten.
. "$(dirname "$0")/lib.sh"

dir=$(e2e_tmpdir)
printf '%s\r\n' "ATZ" "COM1:2400" "Lock Port " "Welcome" "SESAME" L3 N P "" "" "" "Yes  " \
    >"$dir/qlconfig"

e2e_start -d "$dir" "$QUENLOR_BIN R"
e2e_wait_for "Modem Initialization String:"
e2e_wait_for "Lock Port"
e2e_send Enter
e2e_wait_for "COM4:"
e2e_send Down Down Enter
e2e_wait_for "[ Extended Comm Port Specification ]"
e2e_type "2e8"
e2e_wait_for "2E8"
e2e_type "5"
e2e_send Enter
e2e_wait_gone "Extended Comm Port Specification"
e2e_wait_for "COM3:,2E8,5"
e2e_wait_for "19200"   # the rate pick-list follows the dialog
e2e_send F10
e2e_wait_for "Is this information correct?"
e2e_send Y
e2e_wait_for "Writing QLCONFIG configuration file..."
e2e_expect_status 0
e2e_stty_same

printf '%s\r\n' "ATZ" "COM3:,2E8,52400" "Lock Port " "Welcome" "SESAME" L3 N P "" "" "" "Yes  " \
    >"$dir/expected"
cmp "$dir/expected" "$dir/qlconfig" || e2e_fail "qlconfig differs: $(od -c "$dir/qlconfig" | head -20)"
e2e_pass
