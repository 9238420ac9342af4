#!/usr/bin/env bash
# Nothing saved by someone else is overwritten unasked: two editors in one
# directory, and a new configuration started over an existing file. Each
# ends with qlconfig and qlconfig.bak shown byte for byte.
. "$(dirname "$0")/fault_lib.sh"

fault_new_file >"$E2E_DIR/qlconfig.new"

echo "== two editors at once: B saves while A is open, then A saves"
dir=$(e2e_tmpdir)
fault_old_file "$dir"
e2e_start -d "$dir" "$(e2e_editor R)"
e2e_wait_for "Lock Port"
# B, a second editor on the same server, saves "Q" over the modem string.
_e2e_tmux new-session -d -s B -x 80 -y 25 \
    "cd '$dir' && TERM=tmux-256color $(e2e_editor R); echo \$? >'$E2E_DIR/b.status'; sleep 600"
b_shows() {
    _e2e_tmux capture-pane -p -t B | grep -qF -- "$1"
}
b_wait_for() {
    _e2e_poll 10 "editor B never showed: $1" b_shows "$1"
}
b_wait_for "Lock Port"
_e2e_tmux send-keys -t B -l Q
_e2e_tmux send-keys -t B F10
# A key already waiting when the question opens is discarded with the typeahead.
b_wait_for "Is this information correct?"
_e2e_tmux send-keys -t B Y
_e2e_poll 10 "editor B never ended" test -s "$E2E_DIR/b.status"
e2e_expect_eq "B's exit status" "$(cat "$E2E_DIR/b.status")" 0
cmp -s "$dir/qlconfig" "$E2E_DIR/qlconfig.new" || e2e_fail "B did not write its file"

# A types "W" over the same letter and saves: it is asked first.
fault_new_file | sed 's/^QTZ/WTZ/' >"$E2E_DIR/qlconfig.a"
e2e_type W
e2e_wait_for "WTZ"
e2e_send F10
e2e_wait_for "Is this information correct?"
e2e_send Y
e2e_wait_for "QLCONFIG was changed by another"
e2e_wait_for "program since it was read. Replace it? N"
e2e_send n
e2e_wait_gone "QLCONFIG was changed by another"
e2e_wait_for "WTZ"  # back in the form, the edit kept
cmp -s "$dir/qlconfig" "$E2E_DIR/qlconfig.new" || e2e_fail "N still replaced B's file"
e2e_send F10
e2e_wait_for "Is this information correct?"
e2e_send Y
e2e_wait_for "QLCONFIG was changed by another"
e2e_send Y
e2e_expect_status 0
cmp -s "$dir/qlconfig" "$E2E_DIR/qlconfig.a" ||
    e2e_fail "not A's file: $(od -c "$dir/qlconfig" | head -5)"
cmp -s "$dir/qlconfig.bak" "$E2E_DIR/qlconfig.new" || e2e_fail "qlconfig.bak is not B's file"
fault_no_temporary "$dir"
e2e_stop

# A new configuration over an existing file: argument | answer | replaced
cases=(
    "|Enter|no"
    "r|Escape|no"
    "N|y|yes"
)
for case in "${cases[@]}"; do
    IFS='|' read -r arg answer replaced <<<"$case"
    echo "== new configuration (argument '$arg') over an existing file, answer $answer"
    dir=$(e2e_tmpdir)
    fault_old_file "$dir"
    e2e_start -d "$dir" "$(e2e_editor $arg)"
    e2e_wait_for "Press a key to continue ..."
    e2e_send Enter
    e2e_wait_for "ATM0Q0E0V1H0S2=255S10=30S0=0"
    e2e_send F10
    e2e_wait_for "Is this information correct?"
    e2e_send Y
    e2e_wait_for "QLCONFIG exists and was not read."
    e2e_wait_for "Replace it? N"
    e2e_send "$answer"
    if [ "$replaced" = yes ]; then
        e2e_expect_status 0
        head -c 30 "$dir/qlconfig" | cmp -s - <(printf 'ATM0Q0E0V1H0S2=255S10=30S0=0\r\n') ||
            e2e_fail "the defaults were not written"
        cmp -s "$dir/qlconfig.bak" "$E2E_DIR/qlconfig.old" || e2e_fail "qlconfig.bak is not the old file"
    else
        e2e_wait_gone "QLCONFIG exists and was not read."
        e2e_wait_for "ATM0Q0E0V1H0S2=255S10=30S0=0"  # back in the form, edits kept
        e2e_send Escape
        e2e_expect_status 0
        fault_same_file "$dir"
        [ ! -e "$dir/qlconfig.bak" ] || e2e_fail "a backup was made of a file not replaced"
    fi
    fault_no_temporary "$dir"
    e2e_stop
done

e2e_pass
