#!/usr/bin/env bash
# Abandoning with Esc, on every terminal variant: after edits in fields,
# pick-lists and the port dialog; after saying N and Esc to the confirmation,
# which keep the edits; and on a new configuration. Nothing is ever written:
# the directory holds exactly what it held before.
. "$(dirname "$0")/operator_lib.sh"

# A file the writer would not write this way (LF line ends, a blank after
# the program's name): any rewrite would show.
seed_file() {
    printf '%s\n' "ATZ" "COM4:,2E8,59600" "Lock Port " "Hello" "OPEN" B2 Y P "5551234" "BBS.EXE " \
        "" "Yes  " >"$1/qlconfig"
    cp "$1/qlconfig" "$E2E_DIR/qlconfig.before"
    ls -A "$1" >"$E2E_DIR/listing.before"
}

nothing_written() {
    e2e_expect_status 0
    e2e_stty_same
    cmp -s "$E2E_DIR/qlconfig.before" "$1/qlconfig" || e2e_fail "qlconfig changed"
    e2e_expect_eq "files in the host directory" "$(ls -A "$1")" "$(cat "$E2E_DIR/listing.before")"
}

abandon() {
    local dir
    dir=$(op_host_dir)

    echo "-- edits everywhere, then Esc"
    seed_file "$dir"
    op_start -d "$dir" R
    e2e_wait_for "Modem Initialization String:"
    op_at 5 29 "COM4:,2E8,5"
    e2e_type "xyz"
    op_at 4 7 "XYZ "
    e2e_send Enter
    op_attr 10 28 7 0x71  # on COM4:
    e2e_send Up Enter
    e2e_wait_for "[ Extended Comm Port Specification ]"
    op_at 5 55 "2E8"
    e2e_type "1117"
    e2e_send Enter
    e2e_wait_gone "Extended Comm Port Specification"
    op_at 5 29 "COM3:,111,7"
    op_attr 12 52 7 0x71  # on 9600
    e2e_send Home Enter
    op_at 6 53 "300   "
    op_attr 10 47 11 0x71  # on Lock Port
    e2e_type A
    op_at 7 48 "Autobaud  "
    op_cursor 9 7 1
    e2e_type "Goodbye"
    op_at 9 7 "Goodbye"
    op_snapshot edited
    e2e_send Escape
    nothing_written "$dir"
    e2e_stop

    echo "-- N and Esc at the confirmation keep the edits; Esc in the form quits"
    op_start -d "$dir" R
    e2e_wait_for "Modem Initialization String:"
    e2e_type "ATDT"
    op_at 4 7 "ATDT "
    e2e_send F10
    op_confirm n
    e2e_wait_gone "Is this information correct?"
    op_at 4 7 "ATDT "
    op_at 5 29 "COM4:,2E8,5"
    op_attr 4 7 65 0x71
    op_cursor 4 7 1
    e2e_send F10
    op_confirm Escape
    e2e_wait_gone "Is this information correct?"
    op_at 4 7 "ATDT "
    op_cursor 4 7 1
    e2e_send Escape
    nothing_written "$dir"
    e2e_stop

    echo "-- a new configuration left at once"
    rm "$dir/qlconfig"
    ls -A "$dir" >"$E2E_DIR/listing.before"
    op_start -d "$dir"
    e2e_wait_for "Press a key to continue ..."
    e2e_send Escape  # any key: Esc too only closes the notice
    e2e_wait_for "Modem Initialization String:"
    e2e_send Escape
    e2e_expect_status 0
    e2e_stty_same
    e2e_expect_eq "files in the host directory" "$(ls -A "$dir")" "$(cat "$E2E_DIR/listing.before")"
}

op_each abandon
e2e_pass
