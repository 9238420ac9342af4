#!/usr/bin/env bash
# A write of "qlconfig" that fails: the reason shows in a window over the
# form, the form comes back with every edit kept, the old file stays byte for
# byte and no temporary file is left. Esc then quits with status 1; once the
# cause is gone, F10 and Y write the file and the status is 0.
. "$(dirname "$0")/fault_lib.sh"

# The unprivileged user must reach the directories under test.
chmod 711 "$E2E_DIR"
user=$(fault_unprivileged) || user=none
fault_new_file >"$E2E_DIR/qlconfig.new"

# name | ulimit | who | the reason shown | how it ends: quit, or retry
cases=(
    "file-size limit|ulimit -f 0|anyone|cannot write qlconfig: File too large|quit"
    "directory without write permission||unprivileged|cannot lock qlconfig: qlconfig.lock: Permission denied|retry"
    "read-only qlconfig||unprivileged|cannot write qlconfig: Permission denied|quit"
    "backup name held by a directory||anyone|cannot keep qlconfig.bak: Is a directory|retry"
)
skipped=()
for case in "${cases[@]}"; do
    IFS='|' read -r name limit who reason ending <<<"$case"
    echo "== $name"
    prefix=""
    if [ "$who" = unprivileged ]; then
        if [ "$user" = none ]; then
            echo "SKIP: $name: running as root and cannot run the editor as another user"
            skipped+=("$name")
            continue
        fi
        prefix=$user
    fi
    dir=$(e2e_tmpdir)
    fault_old_file "$dir"
    chmod 755 "$dir"
    case $name in
        directory*) chmod 555 "$dir" ;;
        read-only*)
            # The directory is the user's own: only the file says no.
            [ -n "$prefix" ] && chown "$FAULT_USER" "$dir" "$dir/qlconfig"
            chmod 444 "$dir/qlconfig"
            ;;
        backup*) mkdir "$dir/qlconfig.bak" && touch "$dir/qlconfig.bak/keep" ;;
    esac

    e2e_start -d "$dir" "$(FAULT_LIMIT=$limit fault_command "$prefix" R)"
    e2e_wait_for "ATZ"
    e2e_type "Q"
    e2e_wait_for "QTZ"
    fault_to_confirmation
    e2e_send Y
    e2e_wait_for "QLCONFIG was not written; the old file is kept."
    e2e_wait_for "$reason"
    fault_same_file "$dir"
    e2e_send Escape  # dismisses the window only
    e2e_wait_gone "QLCONFIG was not written"
    e2e_wait_for "QTZ"
    e2e_wait_gone "Writing QLCONFIG"
    if [ "$ending" = retry ]; then
        # The directory becomes the user's own, with the file in it.
        [ -n "$prefix" ] && chown "$FAULT_USER:$(id -gn "$FAULT_USER")" "$dir" "$dir/qlconfig"
        chmod 755 "$dir"
        rm -rf "$dir/qlconfig.bak"
        e2e_send F10
        e2e_wait_for "Is this information correct?"
        e2e_send Y
        e2e_expect_status 0
        cmp -s "$dir/qlconfig" "$E2E_DIR/qlconfig.new" || e2e_fail "$name: the retry wrote no new file"
        cmp -s "$dir/qlconfig.bak" "$E2E_DIR/qlconfig.old" || e2e_fail "$name: no backup of the old file"
    else
        e2e_send Escape
        e2e_expect_status 1
        fault_same_file "$dir"
        [ ! -e "$dir/qlconfig.bak" ] || e2e_fail "$name: a failed save left a backup"
    fi
    e2e_stty_same
    fault_editor_gone
    fault_no_temporary "$dir"
    chmod 755 "$dir"  # so that the cleanup can remove it
    e2e_stop
done

# The cases that ran passed; the story still counts as skipped, not passed.
[ ${#skipped[@]} -eq 0 ] || e2e_skip "not run: ${skipped[*]}"
e2e_pass
