#!/usr/bin/env bash
# Killed with SIGKILL at any moment between Y and the end of the pause after
# writing, the editor leaves "qlconfig" either exactly the old file or exactly
# the new one, never a mix, and "qlconfig.bak" absent or the old file; a
# temporary file that a kill left is gone after the next start, which makes
# the old file "qlconfig.bak" where the new one replaced it.
# FAULT_KILL_RUNS sets the number of runs.
. "$(dirname "$0")/fault_lib.sh"

runs=${FAULT_KILL_RUNS:-30}
fault_new_file >"$E2E_DIR/qlconfig.new"
old=0 new=0 leftover=0 finished=0

for run in $(seq 1 "$runs"); do
    dir=$(e2e_tmpdir)
    fault_old_file "$dir"
    # The write comes a few milliseconds after Y: a third of the kills fall
    # in the first 8 ms, a third in the first 40, the rest anywhere up to the
    # end of the one-second pause.
    case $((run % 3)) in
        0) delay=$((RANDOM % 8)) ;;
        1) delay=$((RANDOM % 40)) ;;
        *) delay=$((RANDOM % 1200)) ;;
    esac
    e2e_start -d "$dir" "$(e2e_editor R)"
    e2e_wait_for "ATZ"
    e2e_type "Q"
    e2e_wait_for "QTZ"
    fault_to_confirmation
    # The kill is timed from just before Y, so that the shortest delays land
    # before the write, the next ones in it.
    pid=$(e2e_pid)
    pause=$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))
    (sleep "$pause"; kill -KILL "$pid" 2>/dev/null) &
    e2e_send Y
    wait $!
    e2e_wait_exit
    if cmp -s "$dir/qlconfig" "$E2E_DIR/qlconfig.old"; then
        old=$((old + 1))
    elif cmp -s "$dir/qlconfig" "$E2E_DIR/qlconfig.new"; then
        new=$((new + 1))
    else
        e2e_fail "run $run, killed after $delay ms: qlconfig is neither old nor new:
$(od -c "$dir/qlconfig" 2>&1 | head -10)"
    fi
    if [ -e "$dir/qlconfig.bak" ] && ! cmp -s "$dir/qlconfig.bak" "$E2E_DIR/qlconfig.old"; then
        e2e_fail "run $run, killed after $delay ms: qlconfig.bak is not the old file"
    fi
    if [ "$E2E_STATUS" -eq 0 ]; then
        finished=$((finished + 1))
        cmp -s "$dir/qlconfig" "$E2E_DIR/qlconfig.new" || e2e_fail "run $run: exit 0 without the new file"
        fault_no_temporary "$dir"
    fi
    # A temporary file survives only a kill in the middle of the write, and
    # only until the editor starts again.
    if [ -n "$(ls -A "$dir" | grep -vxE 'qlconfig|qlconfig\.bak|qlconfig\.lock')" ]; then
        leftover=$((leftover + 1))
        e2e_stop
        e2e_start -d "$dir" "$(e2e_editor R)"
        e2e_wait_for "Lock Port"
        e2e_send Escape
        e2e_expect_status 0
        fault_no_temporary "$dir"
    fi
    # Nothing of the previous settings is lost to the kill.
    if cmp -s "$dir/qlconfig" "$E2E_DIR/qlconfig.new" && ! cmp -s "$dir/qlconfig.bak" "$E2E_DIR/qlconfig.old"; then
        e2e_fail "run $run, killed after $delay ms: the new file is in place and qlconfig.bak is not the old one"
    fi
    e2e_stop
    rm -rf "$dir"
done

echo "runs $runs: old file $old, new file $new, temporary left $leftover, ended before the kill $finished"
e2e_pass
