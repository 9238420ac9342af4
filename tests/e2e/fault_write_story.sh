#!/usr/bin/env bash
# A write of "qlconfig" that fails: the old file stays byte for byte, no
# temporary file is left, one clear line says why, the terminal is given back
# and the exit status is 1.
. "$(dirname "$0")/fault_lib.sh"

# The unprivileged user must reach the directories under test.
chmod 711 "$E2E_DIR"
user=$(fault_unprivileged) || user=none

# name | ulimit | who | what the message ends with
cases=(
    "file-size limit|ulimit -f 0|anyone|File too large"
    "directory without write permission||unprivileged|Permission denied"
    "read-only qlconfig||unprivileged|Permission denied"
)
skipped=()
for case in "${cases[@]}"; do
    IFS='|' read -r name limit who reason <<<"$case"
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
    esac

    e2e_start -d "$dir" "$(FAULT_LIMIT=$limit fault_command "$prefix" R)"
    fault_to_confirmation
    e2e_send Y
    e2e_expect_status 1
    e2e_stty_same
    fault_editor_gone
    fault_same_file "$dir"
    fault_no_temporary "$dir"
    # Once the screen is given back, the one line saying why.
    [ "$(fault_shown_lines)" = "quenlor-config: cannot write qlconfig: $reason" ] ||
        e2e_fail "$name: not the one message wanted"
    chmod 755 "$dir"  # so that the cleanup can remove it
    e2e_stop
done

# The cases that ran passed; the story still counts as skipped, not passed.
[ ${#skipped[@]} -eq 0 ] || e2e_skip "not run: ${skipped[*]}"
e2e_pass
