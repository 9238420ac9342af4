#!/usr/bin/env bash
# SIGTERM, SIGHUP and SIGQUIT end the editor wherever it stands (the form, a
# pick-list, the COM port dialog, help, the pause after writing) with the
# terminal as it was before the start and the conventional status; "qlconfig"
# is untouched, or whole and new once it has been written.
. "$(dirname "$0")/fault_lib.sh"

dir=$(e2e_tmpdir)
fault_old_file "$dir"
cp "$QUENLOR_BUILD/CONFIG.HLP" "$dir/CONFIG.HLP" || e2e_fail "the build made no CONFIG.HLP"

drive_editing() {
    e2e_wait_for "Lock Port"
}
drive_picklist() {
    drive_editing
    e2e_send Enter
    e2e_wait_for "COM4:"
}
drive_dialog() {
    drive_picklist
    e2e_send Down Down Enter
    e2e_wait_for "[ Extended Comm Port Specification ]"
}
drive_help() {
    drive_editing
    e2e_send F1
    e2e_wait_for "MODEM INITIALIZATION STRING"
}

drive_pause() {
    e2e_wait_for "ATZ"
    e2e_type "Q"
    e2e_wait_for "QTZ"
    fault_to_confirmation
    e2e_send Y
    e2e_wait_for "Writing QLCONFIG configuration file..."
}
fault_new_file >"$E2E_DIR/qlconfig.new"

for where in editing picklist dialog help pause; do
    for sig in TERM:143 HUP:129 QUIT:131; do
        echo "== SIG${sig%:*} in $where"
        e2e_start -d "$dir" "$(fault_command "" R)"
        "drive_$where"
        e2e_signal "${sig%:*}"
        e2e_expect_status "${sig#*:}"
        e2e_stty_same
        fault_editor_gone
        fault_no_temporary "$dir"
        if [ "$where" = pause ]; then
            cmp -s "$dir/qlconfig" "$E2E_DIR/qlconfig.new" || e2e_fail "qlconfig is not the new file"
            fault_old_file "$dir"  # for the next run
        else
            fault_same_file "$dir"
        fi
        e2e_stop
    done
done

e2e_pass
