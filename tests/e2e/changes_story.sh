#!/usr/bin/env bash
# Three changes to one host by two people: root in the editor, then alice
# through sudo with --set and --set-from. The host's log tells who changed
# what; --diff tells what the last save changed; two --restore give both
# files back byte for byte. The password is nowhere in any of it.
#
# The log is read from a socket of the story's own, which the test build
# sends to in place of /dev/log (QUENLOR_TEST_LOG_SOCKET). alice's runs have
# the environment sudo gives the command it runs as root (SUDO_USER and
# SUDO_UID): sudo itself is not needed, nor a sudoers entry.
. "$(dirname "$0")/fault_lib.sh"
export LC_ALL=C.UTF-8

[ "$(id -u)" -eq 0 ] || e2e_skip "needs root: root's own change and the runs through sudo"
e2e_need python3 setpriv

host=$(e2e_tmpdir)
out=$E2E_DIR/out
err=$E2E_DIR/err
log=$E2E_DIR/log.lines
socket=$E2E_DIR/log.sock
secret=Quiet7Words
# Made before the log is listened to: only the story's changes are in it.
e2e_old_file "$host"
file=$(cd "$host" && pwd)/qlconfig

# Each datagram one line of $log; the listener goes when the story does.
python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(sys.argv[1])
s.settimeout(120)
with open(sys.argv[2], "a") as log:
    while True:
        try:
            line = s.recv(4096).decode("utf-8", "replace")
        except socket.timeout:
            break
        log.write(line.split("]: ", 1)[1] + "\n")
        log.flush()
' "$socket" "$log" &
listener=$!
trap 'kill "$listener" 2>/dev/null; _e2e_cleanup' EXIT
e2e_wait_until "the log socket" test -S "$socket"
chmod 666 "$socket"  # as /dev/log is: every user logs
export QUENLOR_TEST_LOG_SOCKET=$socket

ql() {
    timeout 10 setsid "$QUENLOR_BIN" -C "$host" "$@" </dev/null >"$out" 2>"$err"
}
as_alice() {
    SUDO_USER=alice SUDO_UID=1000 SUDO_GID=1000 SUDO_COMMAND="$QUENLOR_BIN" "$@"
}
log_lines() {
    [ -f "$log" ] && wc -l <"$log" || echo 0
}
has_lines() {
    E2E_WHY="$(log_lines) lines: $(cat "$log" 2>/dev/null)"
    [ "$(log_lines)" -eq "$1" ]
}
expect_line() {
    e2e_expect_eq "log line $1" "$(sed -n "$1p" "$log")" "$2"
}


echo "== root changes the modem string in the editor"
e2e_start -d "$host" -e QUENLOR_TEST_LOG_SOCKET="$socket" "$(e2e_editor R)"
e2e_wait_for "ATZ"
e2e_type "Q"
e2e_wait_for "QTZ"
fault_to_confirmation
e2e_send Y
e2e_expect_status 0
e2e_wait_for "quenlor-config: wrote qlconfig: modem-init ATZ -> QTZ; previous in qlconfig.bak"
e2e_stop
e2e_wait_until "the editor's log line" has_lines 1
expect_line 1 "$file written by uid 0 (root) with the editor: modem-init ATZ -> QTZ"

echo "== alice, through sudo, sets the rate and the password"
as_alice ql --set rate=9600 || e2e_fail "--set: $(cat "$err")"
e2e_expect_eq "--set's lines" "$(cat "$out")" "$host/qlconfig:2: rate: 2400 -> 9600"
printf 'password=%s\n' "$secret" | as_alice timeout 10 setsid "$QUENLOR_BIN" -C "$host" --set-from - \
    >"$out" 2>"$err" || e2e_fail "--set-from: $(cat "$err")"
e2e_expect_eq "--set-from's lines" "$(cat "$out")" "$host/qlconfig:5: password: changed"
e2e_wait_until "three log lines" has_lines 3
expect_line 2 "$file written by uid 0 (root), SUDO_USER alice with --set: rate 2400 -> 9600"
expect_line 3 "$file written by uid 0 (root), SUDO_USER alice with --set-from: password changed"

echo "== what the last save changed, and a drift check"
ql --diff --exit-code; status=$?
e2e_expect_eq "--diff's status" "$status" 3
e2e_expect_eq "--diff" "$(cat "$out")" "password: changed"
printf 'rate=9600\nmodem-init=QTZ\n' >"$E2E_DIR/desired.conf"
ql --set-from "$E2E_DIR/desired.conf" --dry-run --exit-code; status=$?
e2e_expect_eq "no drift" "$status:$(cat "$out")" "0:$host/qlconfig: unchanged"
printf 'rate=2400\n' >"$E2E_DIR/desired.conf"
ql --set-from "$E2E_DIR/desired.conf" --dry-run --exit-code; status=$?
e2e_expect_eq "drift" "$status:$(cat "$out")" "3:$host/qlconfig:2: rate: 9600 -> 2400"

echo "== one who cannot write the directory: refused, and the reason logged"
chmod 755 "$E2E_DIR" "$host"
chmod 644 "$host/qlconfig"
rm -f "$host/qlconfig.lock"
cp "$host/qlconfig" "$E2E_DIR/kept"
setpriv --reuid=nobody --regid="$(id -gn nobody)" --clear-groups \
    "$QUENLOR_BIN" -C "$host" --set rate=300 </dev/null >"$out" 2>"$err"; status=$?
e2e_expect_eq "nobody's --set" "$status" 1
e2e_wait_until "the failure's log line" has_lines 4
expect_line 4 "$file not written by uid $(id -u nobody) (nobody) with --set: cannot lock qlconfig: qlconfig.lock: Permission denied"
cmp -s "$host/qlconfig" "$E2E_DIR/kept" || e2e_fail "nobody's refused --set changed qlconfig"
chmod 600 "$host/qlconfig"

echo "== two restores give both files back"
cp "$host/qlconfig" "$E2E_DIR/last"
cp "$host/qlconfig.bak" "$E2E_DIR/before.last"
ql --restore || e2e_fail "--restore: $(cat "$err")"
e2e_expect_eq "--restore's lines" "$(cat "$out")" "password: changed"
cmp "$host/qlconfig" "$E2E_DIR/before.last" || e2e_fail "qlconfig is not the backup's bytes"
cmp "$host/qlconfig.bak" "$E2E_DIR/last" || e2e_fail "qlconfig.bak is not the replaced file"
ql --restore || e2e_fail "the second --restore: $(cat "$err")"
cmp "$host/qlconfig" "$E2E_DIR/last" || e2e_fail "the second --restore did not undo the first"
cmp "$host/qlconfig.bak" "$E2E_DIR/before.last" || e2e_fail "the backup after two restores"
e2e_wait_until "the restores' log lines" has_lines 6
expect_line 5 "$file written by uid 0 (root) with --restore: password changed"
expect_line 6 "$file written by uid 0 (root) with --restore: password changed"
e2e_expect_eq "the mode kept" "$(stat -c %a "$host/qlconfig")" 600

echo "== the password is in no line the program gave"
upper=${secret^^}
for f in "$log" "$out" "$err" "$E2E_RUN/stderr"; do
    ! grep -qiE "$upper|SESAME" "$f" 2>/dev/null || e2e_fail "a password is in $f"
done
e2e_expect_eq "the password kept" "$(ql --get password && cat "$out")" "$upper"
e2e_pass
