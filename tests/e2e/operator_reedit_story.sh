#!/usr/bin/env bash
# Re-editing a configuration on every terminal variant: port, rate and ring
# method changed through their pick-lists, the bar standing on the current
# value in the bar's colour, and the file rewritten with only those changes.
. "$(dirname "$0")/operator_lib.sh"

# A pick-list item under the bar, and one not under it.
bar_on() {  # ROW COL WIDTH
    op_attr "$1" "$2" "$3" 0x71
}
bar_off() {
    op_attr "$1" "$2" "$3" 0x57
}

reedit() {
    local dir
    dir=$(op_host_dir)
    op_write_config "$dir" modem-init=ATZ "answer-text=Welcome to the board" password=SESAME \
        "program=BBS.EXE /NODE 1"
    op_start -d "$dir" R

    e2e_wait_for "Modem Initialization String:"
    op_at 4 7 "ATZ "
    op_at 9 7 "Welcome to the board "
    op_at 17 7 "BBS.EXE /NODE 1 "
    e2e_screen | grep -qF "Cannot find the file" && e2e_fail "notice shown in re-edit mode"

    # The port pick-list below its field, on COM1:, the cursor in the field.
    e2e_send Enter
    op_at 6 27 "┌───────┐"
    op_at 7 28 " COM1: "
    op_at 10 28 " COM4: "
    bar_on 7 28 7
    bar_off 8 28 7
    op_cursor 5 29 1
    op_no_colours
    op_snapshot port-list
    e2e_send Down
    bar_on 8 28 7
    bar_off 7 28 7
    e2e_send Enter

    # COM2: opens no dialog; the rate pick-list follows, on 1200.
    op_at 5 29 "COM2:      "
    op_at 7 51 "┌───────┐"
    op_at 9 52 " 1200  "
    bar_on 9 52 7
    op_snapshot rate-list
    e2e_type 9
    bar_on 12 52 7
    bar_off 9 52 7
    e2e_send Enter

    # The autobaud pick-list: Esc keeps the value and moves on.
    op_at 6 53 "9600  "
    op_at 9 47 " Autobaud  "
    bar_on 9 47 11
    e2e_send Escape
    e2e_wait_gone "│ Lock Port │"
    op_at 7 48 "Autobaud  "
    op_cursor 9 7 1
    op_attr 9 7 65 0x71
    op_attr 6 53 4 0x1B 0x07

    # On to the ring method: R steps to Ring Back, Up to Long Ring.
    e2e_send Enter Enter
    op_at 13 35 " Regular            "
    bar_on 13 35 20
    e2e_type R
    bar_on 15 35 20
    bar_off 13 35 20
    e2e_send Up
    bar_on 14 35 20
    op_snapshot ring-list
    e2e_send Enter
    op_at 11 36 "Long Ring          "
    op_cursor 12 52 1
    e2e_type 3  # the one-digit field is full: the cursor moves on by itself
    op_cursor 14 7 1

    e2e_send F10
    op_confirm Enter  # Enter means Y
    op_text 21 20 "Writing QLCONFIG configuration file..." 0x1C
    e2e_expect_status 0
    e2e_stty_same
    op_expect_file "$dir" modem-init=ATZ "answer-text=Welcome to the board" password=SESAME \
        "program=BBS.EXE /NODE 1" port=COM2 rate=9600 "ring-method=Long Ring" ring-count=3
}

op_each reedit
e2e_pass
