#!/usr/bin/env bash
# A port the host does not know never ends the editor unexplained: a file
# naming one is refused before the form with a message saying how to repair
# it; a port blanked by Ctrl-Y is refused by the form and chosen again, and
# the rate it blanked too is named and never written.
. "$(dirname "$0")/fault_lib.sh"

# The save a blanked rate holds up names it; Esc then quits, the file in
# DIR as it was.
quit_at_the_blank_rate() {
    e2e_wait_for "rate is blank; choose one of"
    e2e_send Enter
    e2e_wait_gone "rate is blank"
    e2e_send Escape
    e2e_expect_status 0
    fault_same_file "$1"
    e2e_stop
}

# name | line 2 (none: the file ends after line 1) | the message | the repair it names
cases=(
    "COM7|COM7:2400|the port \"COM7:\" is not COM1 to COM4; set one with: quenlor-config --set port=COM1|--set port=COM1"
    "empty line 2||the port \"\" is not COM1 to COM4; set one with: quenlor-config --set port=COM1 rate=1200|--set port=COM1 rate=1200"
    "no line 2|none|missing, so the file names no port; start a new configuration with: quenlor-config N|N"
)
for case in "${cases[@]}"; do
    IFS='|' read -r name line2 message repair <<<"$case"
    echo "== qlconfig with $name"
    dir=$(e2e_tmpdir)
    if [ "$line2" = none ]; then
        printf 'ATZ\r\n' >"$dir/qlconfig"
    else
        e2e_file_with "${E2E_OLD_SETTINGS[@]}" | e2e_with_line 2 "$line2" >"$dir/qlconfig"
    fi
    cp "$dir/qlconfig" "$E2E_DIR/qlconfig.old"
    e2e_start -d "$dir" "$(e2e_editor R)"
    e2e_expect_status 1
    e2e_expect_eq "the message" "$(e2e_stderr)" "qlconfig:2: $message"
    e2e_stty_same
    fault_same_file "$dir"
    e2e_expect_eq "the directory" "$(ls -A "$dir")" qlconfig
    e2e_stop

    # The repair named works, and then the editor takes the file up.
    if [ "$repair" = N ]; then
        e2e_start -d "$dir" "$(e2e_editor N)"
        e2e_wait_for "Press a key to continue ..."
        e2e_send Enter
        e2e_wait_for "ATM0Q0E0V1H0S2=255S10=30S0=0"  # the form, with the defaults
        e2e_send F10
        e2e_wait_for "Is this information correct?"
        e2e_send Y
        e2e_wait_for "QLCONFIG exists and was not read."
        e2e_send Y
        e2e_expect_status 0
        e2e_stop
    else
        (cd "$dir" && $QUENLOR_BIN $repair >/dev/null) || e2e_fail "$name: the repair was refused"
    fi
    e2e_start -d "$dir" "$(e2e_editor R)"
    e2e_wait_for "Comm port to be used: COM1:"
    e2e_send Escape
    e2e_expect_status 0
    e2e_stop
done

echo "== Ctrl-Y in the modem field blanks the port"
dir=$(e2e_tmpdir)
fault_old_file "$dir"
e2e_start -d "$dir" "$(e2e_editor R)"
e2e_wait_for "Lock Port"
e2e_send C-y F10
e2e_wait_for "The comm port must be COM1 to COM4."
e2e_send Enter
e2e_wait_gone "The comm port must be"
# The port's pick-list opens on COM1; Down, Enter chooses COM2.
e2e_send Enter
e2e_wait_for "COM4:"
e2e_send Down Enter
e2e_wait_for "19200"  # the rate pick-list follows
e2e_send F10
# Ctrl-Y blanked every later field too: the rate is named, nothing is written.
quit_at_the_blank_rate "$dir"

echo "== a blanked COM3 port restored with Ctrl-R, then Shift-Tab: the dialog's Tab and F10"
dir=$(e2e_tmpdir)
e2e_file_with "${E2E_OLD_SETTINGS[@]}" port=COM3 port-address=3E8 irq=4 >"$dir/qlconfig"
cp "$dir/qlconfig" "$E2E_DIR/qlconfig.old"
e2e_start -d "$dir" "$(e2e_editor R)"
e2e_wait_for "COM3:,3E8,4"
for in_dialog in Tab F10; do
    # Esc in the port's pick-list keeps the blank, which the field refuses.
    e2e_send C-y Enter
    e2e_wait_for "COM4:"
    e2e_send Escape
    e2e_wait_gone "COM4:"
    e2e_send C-r
    e2e_wait_for "Comm port to be used: COM3:"
    e2e_send BTab
    e2e_wait_for "[ Extended Comm Port Specification ]"
    e2e_type 2f
    e2e_send "$in_dialog"
    e2e_wait_gone "Extended Comm Port Specification"
    # Tab left the dialog as Esc does; F10 kept its edit.
    [ "$in_dialog" = Tab ] && e2e_wait_for "COM3:,3E8,4"
done
# F10 ended the form at once, which the blanked rate holds up.
e2e_wait_for "COM3:,2F8,4"
quit_at_the_blank_rate "$dir"

e2e_pass
