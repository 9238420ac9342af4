#!/usr/bin/env bash
# A save keeps what the host relies on: the file's owner, group and mode (as
# root, and as an unprivileged user who belongs to the file's group), the
# previous version as qlconfig.bak with the same, and a symlinked qlconfig
# written through with the link kept; a link of another user is refused.
# One line after the screen closes says what was written.
. "$(dirname "$0")/fault_lib.sh"

skipped=()

chmod 711 "$E2E_DIR"
fault_new_file >"$E2E_DIR/qlconfig.new"

# owner:group and mode of FILE, as "user:group 640"
ownership() { stat -c '%U:%G %a' "$1"; }

# save DIR PREFIX: types Q over the modem string's first letter and saves.
save() {
    e2e_start -d "$1" "$(fault_command "$2" R)"
    e2e_wait_for "ATZ"
    e2e_type "Q"
    e2e_wait_for "QTZ"
    fault_to_confirmation
    e2e_send Y
    e2e_expect_status 0
}

# expect_saved DIR FILE OWNERSHIP: FILE is the new text and FILE.bak the old,
# both with OWNERSHIP, and nothing else was left.
expect_saved() {
    cmp -s "$1/$2" "$E2E_DIR/qlconfig.new" || e2e_fail "$2 is not the new file: $(od -c "$1/$2" | head -3)"
    e2e_expect_eq "$2's owner, group and mode" "$(ownership "$1/$2")" "$3"
    cmp -s "$1/$2.bak" "$E2E_DIR/qlconfig.old" || e2e_fail "$2.bak is not the old file"
    e2e_expect_eq "$2.bak's owner, group and mode" "$(ownership "$1/$2.bak")" "$3"
}

group=$(id -gn "$FAULT_USER" 2>/dev/null)
if [ "$(id -u)" -eq 0 ] && [ -n "$group" ]; then
    echo "== root saves the host's file (owner $FAULT_USER:$group, mode 640)"
    dir=$(e2e_tmpdir)
    fault_old_file "$dir"
    chown "$FAULT_USER:$group" "$dir/qlconfig"
    chmod 640 "$dir/qlconfig"
    save "$dir" ""
    expect_saved "$dir" qlconfig "$FAULT_USER:$group 640"
    fault_no_temporary "$dir"
    e2e_wait_for "quenlor-config: wrote qlconfig: modem-init ATZ -> QTZ; previous in qlconfig.bak"
    e2e_stop

    # The unprivileged user is also in a second group, that of the file.
    shared=$(getent group users | cut -d: -f1)
    if command -v setpriv >/dev/null 2>&1 && [ -n "$shared" ]; then
        echo "== $FAULT_USER saves a file of its group $shared (mode 640)"
        dir=$(e2e_tmpdir)
        fault_old_file "$dir"
        chown "$FAULT_USER:$group" "$dir"
        chown "$FAULT_USER:$shared" "$dir/qlconfig"
        chmod 640 "$dir/qlconfig"
        save "$dir" "setpriv --reuid=$FAULT_USER --regid=$group --groups=$(getent group users | cut -d: -f3)"
        expect_saved "$dir" qlconfig "$FAULT_USER:$shared 640"
        fault_no_temporary "$dir"
        e2e_stop
    else
        echo "SKIP: no setpriv or no group 'users' for the unprivileged run"
        skipped+=("group kept by an unprivileged user")
    fi
else
    echo "SKIP: not root: owner and group cannot be another user's"
    skipped+=("owner and group kept by root")
fi

echo "== a symlinked qlconfig is written through, the link kept"
dir=$(e2e_tmpdir)
mkdir "$dir/shared"
fault_old_file "$dir/shared"
mv "$dir/shared/qlconfig" "$dir/shared/host1.cfg"
chmod 604 "$dir/shared/host1.cfg"
ln -s shared/host1.cfg "$dir/qlconfig"
save "$dir" ""
[ -L "$dir/qlconfig" ] || e2e_fail "the link was replaced"
e2e_expect_eq "the link" "$(readlink "$dir/qlconfig")" "shared/host1.cfg"
expect_saved "$dir/shared" host1.cfg "$(id -un):$(id -gn) 604"
e2e_expect_eq "the directory" "$(ls -A "$dir")" "$(printf 'qlconfig\nshared')"
e2e_expect_eq "the target's directory" "$(ls -A "$dir/shared")" "$(printf 'host1.cfg\nhost1.cfg.bak\nhost1.cfg.lock')"
e2e_wait_for "wrote qlconfig (linked to shared/host1.cfg)"
e2e_stop

if [ "$(id -u)" -eq 0 ]; then
    echo "== a link owned by another user is not followed"
    dir=$(e2e_tmpdir)
    fault_old_file "$dir"
    mv "$dir/qlconfig" "$dir/target"
    ln -s target "$dir/qlconfig"
    chown -h "$FAULT_USER" "$dir/qlconfig"
    e2e_start -d "$dir" "$(e2e_editor R)"
    e2e_expect_status 1
    e2e_expect_eq "the message" "$(e2e_stderr)" \
        "quenlor-config: cannot read qlconfig: it is a symbolic link owned by another user (uid $(id -u "$FAULT_USER")); not followed"
    cmp -s "$dir/target" "$E2E_DIR/qlconfig.old" || e2e_fail "the link's target changed"
    e2e_expect_eq "the directory" "$(ls -A "$dir")" "$(printf 'qlconfig\ntarget')"
    e2e_stop
else
    echo "SKIP: not root: a link cannot be given to another user"
    skipped+=("a link of another user")
fi

# The parts that ran passed; the story still counts as skipped, not passed.
[ ${#skipped[@]} -eq 0 ] || e2e_skip "not run: ${skipped[*]}"
e2e_pass
