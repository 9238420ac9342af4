#!/usr/bin/env bash
# A host on COM3, on every terminal variant: set up from nothing with the
# port's address and IRQ typed into the dialog, then re-edited onto COM4,
# where the dialog shows the values saved before; an old configuration moved
# onto COM3 with every other line kept; line 2 of the file each time.
. "$(dirname "$0")/operator_lib.sh"

# The dialog's two fields: the one being edited in the edit colour, the other
# like the window (on a monochrome screen: normal, the reverse of the edit).
editing_address() {
    op_attr 5 55 3 0x71
    op_attr 5 65 1 0x57 0x07
    op_cursor 5 55 1
}
editing_irq() {
    op_attr 5 65 1 0x71
    op_attr 5 55 3 0x57 0x07
    op_cursor 5 65 1
}

com3() {
    local dir
    dir=$(op_host_dir)

    echo "-- new configuration on COM3"
    op_start -d "$dir"
    e2e_wait_for "Press a key to continue ..."
    e2e_send Enter
    e2e_wait_for "Modem Initialization String:"
    e2e_send Enter
    op_at 7 28 " COM1: "
    e2e_type CC  # each C steps the bar one port on
    op_attr 9 28 7 0x71
    e2e_send Enter

    e2e_wait_for "[ Extended Comm Port Specification ]"
    op_text 4 36 "[ Extended Comm Port Specification ]" 0x57
    op_text 5 41 "Port Address: " 0x57
    op_text 5 60 "IRQ: " 0x57
    op_attr 7 36 40 0x07  # the shadow, over the form's text
    op_attr 5 74 2 0x07
    op_at 5 29 "COM3:"
    editing_address
    op_no_colours
    op_snapshot dialog
    e2e_type 3e8
    op_at 5 55 "3E8"
    editing_irq
    e2e_type 4
    op_at 5 65 "4"
    op_cursor 5 65 1  # the last field: a digit does not move on
    e2e_send Enter

    e2e_wait_gone "Extended Comm Port Specification"
    op_text 5 29 "COM3:" 0x1B 0x07
    op_text 5 34 ",3E8,4" 0x1B
    op_attr 6 53 6 0x71  # the rate is the field being edited now
    op_at 9 52 " 1200  "  # the rate pick-list follows the dialog
    op_attr 9 52 7 0x71
    op_snapshot after-dialog
    e2e_send Escape
    op_at 9 47 " Autobaud  "
    e2e_send F10
    op_confirm y
    e2e_expect_status 0
    e2e_stty_same
    op_expect_file "$dir" port=COM3 port-address=3E8 irq=4
    e2e_stop

    echo "-- re-edited onto COM4"
    op_start -d "$dir" R
    e2e_wait_for "Modem Initialization String:"
    op_at 5 29 "COM3:,3E8,4"
    e2e_send Enter
    op_attr 9 28 7 0x71  # the bar on the port saved
    e2e_send Down Enter
    e2e_wait_for "[ Extended Comm Port Specification ]"
    op_at 5 55 "3E8"
    op_at 5 65 "4"
    editing_address
    e2e_type 2e83
    op_at 5 55 "2E8"
    op_at 5 65 "3"
    e2e_send Enter
    e2e_wait_gone "Extended Comm Port Specification"
    op_at 5 29 "COM4:,2E8,3"
    op_at 9 52 " 1200  "
    e2e_send End Enter
    op_at 6 53 "19200 "
    op_at 9 47 " Autobaud  "
    e2e_type L  # two items: the letter chooses at once
    op_at 7 48 "Lock Port "
    op_cursor 9 7 1
    e2e_send F10
    op_confirm Y
    e2e_wait_for "Writing QLCONFIG configuration file..."
    e2e_expect_status 0
    e2e_stty_same
    op_expect_file "$dir" port=COM4 port-address=2E8 irq=3 rate=19200 "autobaud=Lock Port"
    e2e_stop

    echo "-- an old configuration moved onto COM3"
    dir=$(op_host_dir)
    e2e_old_file "$dir"
    op_start -d "$dir" R
    e2e_wait_for "Modem Initialization String:"
    op_at 7 48 "Lock Port "
    e2e_send Enter
    e2e_wait_for "COM4:"
    e2e_send Down Down Enter
    e2e_wait_for "[ Extended Comm Port Specification ]"
    e2e_type 2e8
    op_at 5 55 "2E8"
    e2e_type 5
    e2e_send Enter
    e2e_wait_gone "Extended Comm Port Specification"
    op_at 5 29 "COM3:,2E8,5"
    op_at 13 52 " 19200 "  # the rate pick-list follows the dialog, the bar on the rate read
    op_attr 10 52 7 0x71
    e2e_send F10  # from the pick-list, F10 ends the form
    op_confirm Y
    e2e_wait_for "Writing QLCONFIG configuration file..."
    e2e_expect_status 0
    e2e_stty_same
    op_expect_file "$dir" "${E2E_OLD_SETTINGS[@]}" port=COM3 port-address=2E8 irq=5
}

op_each com3
e2e_pass
