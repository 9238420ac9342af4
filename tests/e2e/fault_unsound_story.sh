#!/usr/bin/env bash
# What the host would misread is never written and never traps the operator:
# a stored byte the host cannot take, in the field under the cursor or in
# one never entered, and a pick-list setting blanked by Ctrl-Y. F10 names it,
# Esc then leaves with status 0 and the file as it was. What the host reads
# as it stands (its code page, a colour sequence) comes back byte for byte.
. "$(dirname "$0")/fault_lib.sh"

# name | line number | what it holds | the message
cases=(
    "a CR alone in the modem string, the current field|1|AT\rZ|modem-init has byte 0x0D at position 3"
    "a control byte in the password|5|SE\x01RET|password has a byte that is not printable ASCII"
)
for case in "${cases[@]}"; do
    IFS='|' read -r name number line message <<<"$case"
    echo "== $name"
    dir=$(e2e_tmpdir)
    fault_old_file "$dir"
    awk -v n="$number" -v l="$(printf "$line")" 'NR == n { $0 = l "\r" } 1' \
        "$E2E_DIR/qlconfig.old" >"$dir/qlconfig"
    cp "$dir/qlconfig" "$E2E_DIR/qlconfig.old"
    e2e_start -d "$dir" "$(e2e_editor R)"
    e2e_wait_for "Lock Port"
    e2e_send F10
    e2e_wait_for "$message"
    e2e_send Enter
    e2e_wait_gone "$message"
    e2e_send Escape
    e2e_expect_status 0
    fault_same_file "$dir"
    e2e_stop
done

echo "== a DOS-era banner with a colour sequence comes back byte for byte"
dir=$(e2e_tmpdir)
fault_old_file "$dir"
awk -v l="$(printf 'Bienvenue \x85 Montr\x82al \x1b[1;33m*')" 'NR == 4 { $0 = l "\r" } 1' \
    "$E2E_DIR/qlconfig.old" >"$dir/qlconfig"
cp "$dir/qlconfig" "$E2E_DIR/qlconfig.old"
e2e_start -d "$dir" "$(e2e_editor R)"
fault_to_confirmation
e2e_send y
e2e_expect_status 0
fault_same_file "$dir"
e2e_stop

echo "== Ctrl-Y in the answer text blanks the pick-list settings after it"
dir=$(e2e_tmpdir)
fault_old_file "$dir"
e2e_start -d "$dir" "$(e2e_editor R)"
e2e_wait_for "Lock Port"
# Through the pick-lists, each taking its value, to the answer text.
e2e_send Enter
e2e_wait_for "COM4:"
e2e_send Enter
e2e_wait_for "19200"
e2e_send Enter
e2e_wait_gone "19200"
e2e_send Enter
e2e_wait_cursor "9 7 1"
e2e_send C-y F10
e2e_wait_for "ring-method is blank; choose one of"
e2e_send Enter
e2e_wait_gone "ring-method is blank"
e2e_send Escape
e2e_expect_status 0
fault_same_file "$dir"
e2e_stop

e2e_pass
