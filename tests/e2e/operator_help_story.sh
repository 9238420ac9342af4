#!/usr/bin/env bash
# Help while editing, on every terminal variant: the modem string's two pages,
# the rate's help over its pick-list with a cross-reference followed, and the
# password's one page and the number of rings', whose words on a blank hold;
# the form and the pick-list are as they were after each, and the file gets
# only the rate chosen afterwards.
. "$(dirname "$0")/operator_lib.sh"

# The help window's frame, title and page indicator.
help_shown() {  # INDICATOR
    e2e_wait_for "[ Help ]"
    op_text 3 36 "[ Help ]" 0x0F
    op_text 21 60 "$1" 0x0F
}

# Of two cross-references on the screen, FIRST lies under the bar.
bar_between() {  # FIRST OTHER
    op_attr_at "$1" 0x70
    op_attr_at "$2" 0x0F
}

# A refusal over the form, and the form again from its first field. Its
# headline holds for a value the host reads otherwise, not only cut.
refused() {  # TEXT
    e2e_wait_for "$1"
    op_at 9 10 "QLCONFIG is not written: the host would not read it as shown."
    e2e_send x
    e2e_wait_gone "$1"
    op_cursor 4 7 1
}

# From the first field through the pick-lists, each left as it is.
to_password() {
    e2e_send Enter
    op_at 7 28 " COM1: "
    e2e_send Escape
    op_at 10 52 " 2400  "
    e2e_send Escape
    op_at 9 47 " Autobaud  "
    e2e_send Escape
    op_cursor 9 7 1
    e2e_send Enter
    op_cursor 10 24 1
}

help_story() {
    local dir
    dir=$(op_host_dir)
    op_write_config "$dir" modem-init=ATZ answer-text=Welcome password=SESAME
    op_start -d "$dir" R
    e2e_wait_for "Modem Initialization String:"

    echo "-- the modem string: a page turned and back"
    e2e_send F1
    help_shown "─────PgDn"
    op_attr_at "MODEM INITIALIZATION STRING" 0x03
    e2e_wait_for 'so a blank inside it is refused ("AT Z"'
    op_no_colours
    op_snapshot modem-help
    e2e_send NPage
    e2e_wait_for "COMMON MODEM COMMANDS"
    e2e_wait_gone "MODEM INITIALIZATION STRING"
    help_shown "─────PgUp"
    bar_between "Initial rate" "Autobaud"
    e2e_send Right
    bar_between "Autobaud" "Initial rate"
    op_snapshot modem-help-2
    e2e_send PPage
    e2e_wait_for "MODEM INITIALIZATION STRING"
    help_shown "─────PgDn"
    e2e_send Escape
    e2e_wait_gone "[ Help ]"
    op_at 4 7 "ATZ "
    op_at 7 48 "Autobaud  "
    op_cursor 4 7 1

    echo "-- the rate, over its pick-list: a cross-reference followed"
    e2e_send Enter
    op_at 7 28 " COM1: "
    e2e_send Escape
    op_at 9 52 " 1200  "
    e2e_send F1
    e2e_wait_for "INITIAL RATE (BPS)"
    help_shown "─────PgDn"
    bar_between "Autobaud" "Port address"
    e2e_send Down
    bar_between "Port address" "Autobaud"
    e2e_send Enter
    e2e_wait_for "PORT ADDRESS AND IRQ"
    e2e_wait_gone "INITIAL RATE (BPS)"
    help_shown "─────────"
    op_snapshot port-address-help
    e2e_send Escape
    e2e_wait_gone "[ Help ]"
    # The pick-list is still up, the bar where it was.
    op_at 7 51 "┌───────┐"
    op_attr 9 52 7 0x71
    op_cursor 6 53 1
    e2e_type 2
    op_attr 10 52 7 0x71
    e2e_send Enter
    op_at 6 53 "2400  "

    echo "-- the password: one page"
    op_at 9 47 " Autobaud  "
    e2e_send Escape
    op_cursor 9 7 1
    e2e_send Enter
    op_cursor 10 24 1
    e2e_send F1
    e2e_wait_for "SYSTEM PASSWORD"
    help_shown "─────────"
    e2e_wait_for "blank, so a blank inside it is refused"
    e2e_send NPage  # nothing further: the page stays until Esc
    e2e_send Escape
    e2e_wait_gone "[ Help ]"
    op_cursor 10 24 1

    echo "-- as the help says: a password with a blank inside is refused, not cut"
    e2e_type "open door"
    e2e_send F10
    refused "password: the value has a blank inside"
    to_password
    e2e_send C-u
    e2e_type SESAME

    echo "-- as the help says: a blank number of rings is refused"
    e2e_send Tab
    op_at 12 34 "┌────────────────────┐"
    e2e_send Escape
    op_cursor 12 52 1
    e2e_send F1
    e2e_wait_for "NUMBER OF RINGS"
    e2e_wait_for "a blank is refused on saving"
    e2e_send Escape
    e2e_wait_gone "[ Help ]"
    e2e_send Space
    e2e_send F10
    refused "ring-count applies to Long Ring and Ring Back"
    to_password
    e2e_send Tab
    op_at 12 34 "┌────────────────────┐"
    e2e_send Escape
    op_cursor 12 52 1
    e2e_type 0

    e2e_send F10
    op_confirm Y
    e2e_expect_status 0
    e2e_stty_same
    op_expect_file "$dir" modem-init=ATZ answer-text=Welcome password=SESAME rate=2400
}

op_each help_story
e2e_pass
