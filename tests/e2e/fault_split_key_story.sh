#!/usr/bin/env bash
# An arrow key split by a laggy link, its bytes 30 ms apart: with ESCDELAY
# longer than the gap it is one Right, and the editor goes on editing; it
# neither quits nor types "[C". ESCDELAY is well over the gap so that a
# loaded machine cannot stretch the gap past it.
. "$(dirname "$0")/fault_lib.sh"
export LC_ALL=C.UTF-8  # character counts of the captured rows

dir=$(e2e_tmpdir)
fault_old_file "$dir"

e2e_start -d "$dir" -e ESCDELAY=400 "$(e2e_editor R)"
e2e_wait_for "Lock Port"
e2e_expect_eq "cursor at the start" "$(e2e_cursor)" "4 7 1"
for column in 8 9; do
    e2e_send Escape
    sleep 0.03
    e2e_type "[C"
    e2e_wait_cursor "4 $column 1"
done
[ -s "$E2E_RUN/status" ] && e2e_fail "the editor ended"
row=$(e2e_row 4)
e2e_expect_eq "the modem field" "${row:7:6}" "ATZ   "
e2e_send Escape
e2e_expect_status 0
e2e_stty_same
fault_same_file "$dir"
e2e_pass
