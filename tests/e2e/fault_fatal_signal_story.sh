#!/usr/bin/env bash
# Every other fatal signal that can be caught, from outside or from a fault
# of the program itself, gives the terminal back first (its modes and its
# main screen) and then ends the editor by that same signal;
# "qlconfig" is untouched.
. "$(dirname "$0")/fault_lib.sh"

dir=$(e2e_tmpdir)
fault_old_file "$dir"

for sig in PIPE:141 USR1:138 USR2:140 ALRM:142 XCPU:152 SEGV:139 BUS:135 FPE:136 ILL:132 ABRT:134; do
    echo "== SIG${sig%:*}"
    e2e_start -d "$dir" "$(e2e_editor R)"
    e2e_wait_for "Lock Port"
    e2e_signal "${sig%:*}"
    e2e_expect_status "${sig#*:}"
    e2e_stty_same
    # Back on the main screen, which was blank before the start.
    e2e_screen | grep -q "Quenlor Configuration" && e2e_fail "SIG${sig%:*}: still on the editor's screen"
    fault_same_file "$dir"
    e2e_stop
done

e2e_pass
