#!/usr/bin/env bash
# Files that are not what they seem: a killed save's temporary file is gone
# at the next start and the next save, and nothing else of the directory is
# touched; a qlconfig or CONFIG.HLP that is not a regular file is refused at
# once; a huge sparse CONFIG.HLP is not scanned to its end.
. "$(dirname "$0")/fault_lib.sh"

skipped=()

fault_new_file >"$E2E_DIR/qlconfig.new"

echo "== temporary files of killed saves"
dir=$(e2e_tmpdir)
fault_old_file "$dir"
# What a kill in the middle of a save leaves: the writer's naming, the
# password inside; and an earlier version's naming.
cp "$E2E_DIR/qlconfig.new" "$dir/qlconfig.new-Ab12Cd"
cp "$E2E_DIR/qlconfig.new" "$dir/qlconfig.tmpAb12Cd"
# What is not the editor's: kept byte for byte.
kept="qlconfig.backup qlconfig.tmpAb12C qlconfig.tmpAb12Cde notqlconfig.tmpAb12Cd"
for name in $kept; do echo "$name" >"$dir/$name"; done
mkfifo "$dir/qlconfig.tmpFIFO12"
kept="$kept qlconfig.tmpFIFO12"
if [ "$(id -u)" -eq 0 ]; then
    echo other >"$dir/qlconfig.tmpOTHER1"
    chown "$FAULT_USER" "$dir/qlconfig.tmpOTHER1"
    kept="$kept qlconfig.tmpOTHER1"
fi
expected=$(printf '%s\n' qlconfig $kept | sort)
e2e_start -d "$dir" "$(e2e_editor R)"
e2e_wait_for "Lock Port"
# Finished under the lock, which stays.
e2e_expect_eq "after the start" "$(ls -A "$dir" | sort)" "$(printf '%s\n' $expected qlconfig.lock | sort)"
# Another killed save's file while this editor runs: gone at its save.
cp "$E2E_DIR/qlconfig.new" "$dir/qlconfig.tmpZZ99zz"
e2e_type "Q"
e2e_wait_for "QTZ"
fault_to_confirmation
e2e_send Y
e2e_expect_status 0
e2e_expect_eq "what the start said" "$(e2e_stderr)" \
    "quenlor-config: finished an interrupted save: removed qlconfig.new-Ab12Cd, a new file that replaced nothing"
e2e_expect_eq "after the save" "$(ls -A "$dir" | sort)" "$(printf '%s\n' $expected qlconfig.bak qlconfig.lock | sort)"
for name in $kept; do
    [ -p "$dir/$name" ] || e2e_expect_eq "$name" "$(cat "$dir/$name")" "${name/qlconfig.tmpOTHER1/other}"
done
cmp -s "$dir/qlconfig" "$E2E_DIR/qlconfig.new" || e2e_fail "qlconfig is not the new file"
e2e_stop

# name | how qlconfig is made | the message
cases=(
    "a FIFO|mkfifo qlconfig|cannot read qlconfig: not a regular file"
    "a link to the terminal|ln -s /dev/tty qlconfig|cannot read qlconfig: not a regular file"
    "a directory|mkdir qlconfig|cannot read qlconfig: Is a directory"
    "a dangling link|ln -s gone qlconfig|cannot read qlconfig: it links to gone, which does not exist"
)
for case in "${cases[@]}"; do
    IFS='|' read -r name make message <<<"$case"
    echo "== qlconfig is $name"
    dir=$(e2e_tmpdir)
    (cd "$dir" && $make)
    before=$(ls -lA "$dir")
    e2e_start -d "$dir" "$(e2e_editor R)"
    e2e_expect_status 1 3
    e2e_expect_eq "the message" "$(e2e_stderr)" "quenlor-config: $message"
    e2e_stty_same
    e2e_expect_eq "the directory" "$(ls -lA "$dir")" "$before"
    e2e_stop
done

user=$(fault_unprivileged) || user=none
if [ "$(id -u)" -ne 0 ] || [ "$user" != none ]; then
    echo "== qlconfig cannot be read (mode 200)"
    chmod 711 "$E2E_DIR"
    dir=$(e2e_tmpdir)
    chmod 755 "$dir"
    fault_old_file "$dir"
    [ -n "$user" ] && chown "$FAULT_USER" "$dir" "$dir/qlconfig"
    chmod 200 "$dir/qlconfig"
    e2e_start -d "$dir" "$(fault_command "$user" R)"
    e2e_expect_status 1
    e2e_wait_for "quenlor-config: cannot read qlconfig: Permission denied"
    chmod 600 "$dir/qlconfig"
    fault_same_file "$dir"
    e2e_expect_eq "the directory" "$(ls -A "$dir")" qlconfig
    e2e_stop
else
    echo "SKIP: running as root and cannot run the editor as another user"
    skipped+=("unreadable qlconfig")
fi

# help_shows DIR TEXT: F1 on the modem field shows TEXT (the screen is drawn
# only once the help window waits for a key: a read that blocked would never
# show it), and Esc closes help, back to the form.
help_shows() {
    e2e_start -d "$1" "$(e2e_editor R)"
    e2e_wait_for "Lock Port"
    e2e_send F1
    e2e_wait_for "[ Help ]"
    e2e_wait_for "$2"
    e2e_send Escape
    e2e_wait_gone "[ Help ]"
    e2e_send Escape
    e2e_expect_status 0
    fault_same_file "$1"
    e2e_stop
}

echo "== CONFIG.HLP is a FIFO"
dir=$(e2e_tmpdir)
fault_old_file "$dir"
mkfifo "$dir/CONFIG.HLP"
help_shows "$dir" "Help file is not a regular file:  CONFIG.HLP"

# A terabyte with a hole after a few bytes, where the file system allows it.
sparse() { truncate -s 1T "$1" 2>/dev/null; }
dir=$(e2e_tmpdir)
fault_old_file "$dir"
printf '*I\r\n' >"$dir/CONFIG.HLP"
if sparse "$dir/CONFIG.HLP"; then
    echo "== CONFIG.HLP of 1 TB: a header, then nothing"
    help_shows "$dir" "Help category not found:  3"

    echo "== CONFIG.HLP of 1 TB: the modem's text runs into the hole"
    {
        fault_help_head
        printf 'The modem text, and no end line.\r\n'
    } >"$dir/CONFIG.HLP"
    sparse "$dir/CONFIG.HLP"
    # The hole's NUL bytes scroll the text away; the page ends within 64 KiB.
    help_shows "$dir" "[ Help ]"
else
    echo "SKIP: this file system holds no sparse file of 1 TB"
    skipped+=("sparse CONFIG.HLP")
fi

# The parts that ran passed; the story still counts as skipped, not passed.
[ ${#skipped[@]} -eq 0 ] || e2e_skip "not run: ${skipped[*]}"
e2e_pass
