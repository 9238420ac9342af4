#!/usr/bin/env bash
# Saves take turns through a lock that only those who can write qlconfig can
# hold: a user who can only read the directory and the file cannot hold up
# root's save, nor can one who holds a read lock on a lock file others could
# read (root's is replaced, another's refused at once); in a directory its
# owner can write but not list, two --set at once both land, also when both
# find such a lock file to replace; a lock file
# planted by another user is refused, with the reason, and nothing is
# written.
. "$(dirname "$0")/fault_lib.sh"

[ "$(id -u)" -eq 0 ] || e2e_skip "needs root, to run beside another user"
e2e_need setpriv flock timeout
user=$(fault_unprivileged) || e2e_skip "cannot run a program as $FAULT_USER"
group=$(id -gn "$FAULT_USER")
$user test -x "$QUENLOR_BIN" || e2e_skip "the build is not reachable by $FAULT_USER"
chmod 711 "$E2E_DIR"

echo "== a reader holds shared locks on the directory and the file"
dir=$(e2e_tmpdir)
chmod 0755 "$dir"
fault_old_file "$dir"
chmod 0644 "$dir/qlconfig"
# One process, the locks on its descriptors: killing it ends them.
$user sh -c 'exec 8<"$1" 9<"$1/qlconfig"; flock -s 8 && flock -s 9 && exec sleep 60' sh "$dir" &
reader=$!
trap 'kill "$reader" 2>/dev/null; _e2e_cleanup' EXIT
# Until the reader holds both, a save would prove nothing.
reader_holds() { ! flock -n -x "$dir/qlconfig" true; }
_e2e_poll 5 "the reader never took its locks" reader_holds
timeout 5 "$QUENLOR_BIN" -C "$dir" --set rate=9600 >/dev/null 2>"$E2E_DIR/err"
e2e_expect_eq "root's save beside the reader (124: it waited)" "$?" 0
grep -q '^COM1:9600' "$dir/qlconfig" || e2e_fail "the save did not land"
[ -f "$dir/qlconfig.lock" ] && [ ! -L "$dir/qlconfig.lock" ] || e2e_fail "no lock file"
e2e_expect_eq "the lock file" "$(stat -c '%U %a' "$dir/qlconfig.lock")" "root 600"
kill "$reader"
wait "$reader" 2>/dev/null

echo "== a reader holds a read lock on a lock file others could open"
[ -x /usr/bin/python3 ] || e2e_skip "no /usr/bin/python3 to take a read lock with"
dir=$(e2e_tmpdir)
chmod 0755 "$dir"
fault_old_file "$dir"
chmod 0644 "$dir/qlconfig"
: >"$dir/qlconfig.lock"
chmod 0644 "$dir/qlconfig.lock"
marks=$(e2e_tmpdir)
chmod 0777 "$marks"
# fcntl's read lock, as a reader of the file may take, held until killed.
hold_read_lock() {
    $user /usr/bin/python3 -c 'import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY)
fcntl.lockf(fd, fcntl.LOCK_SH)
open(sys.argv[2], "w").close()
time.sleep(60)' "$1" "$2" &
    reader=$!
    _e2e_poll 5 "the reader never took its lock" test -e "$2"
}
hold_read_lock "$dir/qlconfig.lock" "$marks/root"
timeout 5 "$QUENLOR_BIN" -C "$dir" --set rate=9600 >/dev/null 2>"$E2E_DIR/err"
e2e_expect_eq "root's save beside the reader (124: it waited)" "$?" 0
e2e_expect_eq "what it said" "$(cat "$E2E_DIR/err")" \
    "quenlor-config: $dir/qlconfig.lock could be opened by others (mode 0644): replaced it with one of mode 0600"
grep -q '^COM1:9600' "$dir/qlconfig" || e2e_fail "the save did not land"
e2e_expect_eq "the lock file" "$(stat -c '%U %a' "$dir/qlconfig.lock")" "root 600"
kill "$reader"
wait "$reader" 2>/dev/null
# The file's owner's lock file is not root's to replace: refused at once.
chown "$FAULT_USER" "$dir/qlconfig" "$dir/qlconfig.lock"
chmod 0644 "$dir/qlconfig.lock"
cp "$dir/qlconfig" "$E2E_DIR/qlconfig.old"
hold_read_lock "$dir/qlconfig.lock" "$marks/theirs"
timeout 5 "$QUENLOR_BIN" -C "$dir" --set rate=2400 >/dev/null 2>"$E2E_DIR/err"
e2e_expect_eq "root's save beside another's lock file (124: it waited)" "$?" 1
e2e_expect_eq "the refusal" "$(cat "$E2E_DIR/err")" \
    "quenlor-config: cannot lock $dir/qlconfig: qlconfig.lock could be opened by others (mode 0644), so a reader could hold up saves; its owner can make it 0600 (nothing changed)"
fault_same_file "$dir"
kill "$reader"
wait "$reader" 2>/dev/null

echo "== concurrent saves in a directory that cannot be listed"
dir=$(e2e_tmpdir)
fault_old_file "$dir"
chown -R "$FAULT_USER:$group" "$dir"
chmod 0300 "$dir"
lost=0
for pair in $(seq 20); do
    # Every other pair finds a lock file others could open: both replace it
    # at once, and still take turns.
    [ $((pair % 2)) -eq 0 ] || [ ! -e "$dir/qlconfig.lock" ] || chmod 0644 "$dir/qlconfig.lock"
    $user "$QUENLOR_BIN" -C "$dir" --set rate=300 answer-text="Pair $pair" >/dev/null 2>&1 &
    first=$!
    $user "$QUENLOR_BIN" -C "$dir" --set dialing=Tone program="RUN $pair" >/dev/null 2>&1 &
    second=$!
    wait "$first" || e2e_fail "pair $pair: the first --set failed"
    wait "$second" || e2e_fail "pair $pair: the second --set failed"
    lines=$(tr -d '\r' <"$dir/qlconfig")
    { grep -qx "Pair $pair" <<<"$lines" && grep -qx "RUN $pair" <<<"$lines"; } || lost=$((lost + 1))
done
e2e_expect_eq "pairs that lost an update" "$lost" 0
e2e_expect_eq "the lock file" "$(stat -c '%U %a' "$dir/qlconfig.lock")" "$FAULT_USER 600"

echo "== a lock file planted by another user"
dir=$(e2e_tmpdir)
chgrp "$group" "$dir"
chmod 0775 "$dir"
fault_old_file "$dir"
$user sh -c 'umask 0; : >"$1/qlconfig.lock"' sh "$dir"
"$QUENLOR_BIN" -C "$dir" --set rate=9600 >/dev/null 2>"$E2E_DIR/err"
e2e_expect_eq "status" "$?" 1
e2e_expect_eq "the message" "$(cat "$E2E_DIR/err")" \
    "quenlor-config: cannot lock $dir/qlconfig: qlconfig.lock is owned by another user (uid $(id -u "$FAULT_USER")) (nothing changed)"
fault_same_file "$dir"
e2e_pass
