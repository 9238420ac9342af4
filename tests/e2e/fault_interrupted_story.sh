#!/usr/bin/env bash
# A save killed at each of its steps (SIGKILL from strace at the step's
# system call, in the real program) is finished by the next run, whatever
# that run does: qlconfig is the old file or the new one, qlconfig.bak the
# file it replaced, no temporary is left, and the run says what it did in one
# line. A dry run says what is left and changes nothing; a user who cannot
# lock the directory is told and still gets the settings.
. "$(dirname "$0")/fault_lib.sh"

e2e_need strace
strace -f -qq -o /dev/null -e inject=getpid:error=EPERM true 2>/dev/null ||
    e2e_skip "strace cannot trace here"
out=$E2E_DIR/out
err=$E2E_DIR/err

# What each step leaves, killed just before its system call, and the next
# run, a different command each time. step | the call and which one | the
# next run | qlconfig after it | qlconfig.bak after it | what it says
steps=(
    "the new file flushed|fsync:1|--show|old|earlier|removed the new file"
    "the old file linked beside it|linkat:1|--check|old|earlier|removed the new file"
    "the new file renamed over qlconfig|renameat:1|--set rate=9600|new|old|removed the new file"
    "the old file renamed over the backup|renameat:2|--get rate|new|old|the backup"
    "the directory flushed|fsync:2|--diff|new|old|nothing"
)
for step in "${steps[@]}"; do
    IFS='|' read -r name call next after backup said <<<"$step"
    echo "== killed before $name, then $next"
    dir=$(e2e_tmpdir)
    fault_old_file "$dir"
    printf 'AN EARLIER BACKUP\r\n' >"$dir/qlconfig.bak"
    strace -f -qq -o /dev/null -e inject="${call%:*}:signal=SIGKILL:when=${call#*:}" \
        "$QUENLOR_BIN" -C "$dir" --set rate=9600 >/dev/null 2>&1
    e2e_expect_eq "status of the killed save" "$?" 137
    new_name=$(cd "$dir" && ls -A | grep '^qlconfig\.new-' || true)
    # shellcheck disable=SC2086 # the next run's words
    timeout 20 "$QUENLOR_BIN" -C "$dir" $next >"$out" 2>"$err"
    case $said in
        "removed the new file")
            [ -n "$new_name" ] || e2e_fail "no new file was left to remove"
            line="quenlor-config: finished an interrupted save: removed $dir/$new_name, a new file that replaced nothing" ;;
        "the backup")
            line="quenlor-config: finished an interrupted save: $dir/qlconfig.bak is the file it replaced" ;;
        *) line="" ;;
    esac
    e2e_expect_eq "what $next said of it" "$(grep 'interrupted save' "$err")" "$line"
    if [ "$after" = old ]; then
        fault_same_file "$dir"
    else
        sed -n 2p "$dir/qlconfig" | grep -q 9600 || e2e_fail "qlconfig is not the new file: $(head -2 "$dir/qlconfig")"
    fi
    if [ "$backup" = old ]; then
        cmp -s "$dir/qlconfig.bak" "$E2E_DIR/qlconfig.old" || e2e_fail "qlconfig.bak is not the file the save replaced"
    else
        e2e_expect_eq "the backup" "$(cat "$dir/qlconfig.bak")" $'AN EARLIER BACKUP\r'
    fi
    fault_no_temporary "$dir"
done

echo "== a dry run, and a user who cannot lock"
dir=$(e2e_tmpdir)
fault_old_file "$dir"
"$QUENLOR_BIN" -C "$dir" --set rate=9600 >/dev/null 2>&1
chmod 0755 "$dir"
chmod 0644 "$dir/qlconfig" "$dir/qlconfig.bak"
# Past its replace: the old file's link alone, as a kill leaves it.
ln "$dir/qlconfig.bak" "$dir/qlconfig.old-Ab12Cd"
rm "$dir/qlconfig.bak" "$dir/qlconfig.lock"
before=$(ls -lA --time-style=+%s.%N "$dir")
"$QUENLOR_BIN" -C "$dir" --check --dry-run >"$out" 2>"$err"
e2e_expect_eq "--check --dry-run" "$?:$(cat "$err")" \
    "0:quenlor-config: an interrupted save is not finished (--dry-run writes nothing): $dir/qlconfig.old-Ab12Cd is the file it replaced"
e2e_expect_eq "the directory after the dry run" "$(ls -lA --time-style=+%s.%N "$dir")" "$before"
if user=$(fault_unprivileged) && [ -n "$user" ] && $user test -x "$QUENLOR_BIN"; then
    chmod 711 "$E2E_DIR"
    $user "$QUENLOR_BIN" -C "$dir" --get rate >"$out" 2>"$err"
    e2e_expect_eq "--get as $FAULT_USER" "$?:$(cat "$out")" "0:9600"
    e2e_expect_eq "what it said" "$(cat "$err")" \
        "quenlor-config: an interrupted save is not finished (qlconfig.lock: Permission denied): $dir/qlconfig.old-Ab12Cd is the file it replaced"
    e2e_expect_eq "the directory after it" "$(ls -lA --time-style=+%s.%N "$dir")" "$before"
else
    echo "SKIP: not root, or $FAULT_USER cannot run the build: the unprivileged run"
fi
"$QUENLOR_BIN" -C "$dir" --check >"$out" 2>"$err"
e2e_expect_eq "--check" "$?:$(cat "$err")" \
    "0:quenlor-config: finished an interrupted save: $dir/qlconfig.bak is the file it replaced"
cmp -s "$dir/qlconfig.bak" "$E2E_DIR/qlconfig.old" || e2e_fail "qlconfig.bak is not the old file"
fault_no_temporary "$dir"
e2e_pass
