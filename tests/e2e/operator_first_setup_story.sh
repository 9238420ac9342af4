#!/usr/bin/env bash
# First set-up from nothing, on every terminal variant: the notice, the
# built-in settings in their places, F10, Y, the twelve lines of "qlconfig"
# byte for byte, and the terminal's modes as they were.
. "$(dirname "$0")/operator_lib.sh"

password=$(e2e_default_password)

first_setup() {
    local dir
    # A host without the help file sets up the same way (help is only on F1).
    if [ "$OP_VARIANT" = bios ]; then
        dir=$(e2e_tmpdir)
    else
        dir=$(op_host_dir)
    fi
    op_start_from_shell -d "$dir"

    e2e_wait_for "Press a key to continue ..."
    op_at 7 15 "╔═════"
    op_attr 7 15 51 0x4F
    op_attr_at "Cannot find the file QLCONFIG." 0x4F
    op_attr_at "Will create from your input." 0x4F
    op_attr_at "Press a key to continue ..." 0x47
    op_no_colours
    op_snapshot notice
    # Any key goes on: a letter, or the space bar.
    if [ "$OP_VARIANT" = linux ]; then e2e_send Space; else e2e_type x; fi

    e2e_wait_gone "Cannot find the file QLCONFIG."
    e2e_wait_for "Modem Initialization String:"
    op_text 1 5 "[ Quenlor Configuration:  <Enter> or <TAB> moves to next item.]" 0x1E
    op_text 22 10 "[ [F1]=Help   [F10]=Save changes   [Esc]=Quit, no changes ]" 0x1E
    # Every built-in setting in its field; the password shows only blanks.
    op_at 4 7 "ATM0Q0E0V1H0S2=255S10=30S0=0 "
    op_at 5 29 "COM1:      "
    op_at 6 53 "1200  "
    op_at 7 48 "Autobaud  "
    op_at 9 7 " * * * Quenlor 6.0 At Your Service * * * "
    op_at 10 24 "                    "
    op_at 11 36 "Regular            "
    op_at 12 52 "0"
    op_at 15 42 "Tone  "
    op_at 19 35 "No   "
    e2e_screen | grep -qF "$password" && e2e_fail "the password shows on screen"
    # The field being edited stands out from the others and from the labels.
    op_attr 4 7 65 0x71
    op_attr 9 7 40 0x1B 0x07
    op_attr 6 53 4 0x1B 0x07
    op_attr_at "Comm port to be used:" 0x17
    op_cursor 4 7 1
    op_no_colours
    op_snapshot form

    e2e_send F10
    e2e_wait_for "Is this information correct?"
    op_text 4 46 " Is this information correct? " 0x3F
    op_text 4 76 "Y" 0x3E
    op_cursor 4 76 1
    op_snapshot confirm
    e2e_send Y

    # The shell's prompt comes back with the cursor showing after it. The
    # Linux console has no second screen, so the form stays above the prompt.
    e2e_wait_for "status 0"
    local at
    at=$(op_find "status 0")
    op_cursor $((${at% *} + 1)) 6 1
    if [ "$OP_VARIANT" != linux ]; then
        e2e_screen | grep -qF "Modem Initialization String:" && e2e_fail "the form stayed after exit"
    fi
    op_expect_file "$dir"  # the built-in settings
    # The shell leaves with the modes the terminal had before it started; a
    # mode the editor failed to give back would outlive the shell's prompt.
    e2e_type exit
    e2e_send Enter
    e2e_expect_status 0
    e2e_stty_same
}

op_each first_setup
e2e_pass
