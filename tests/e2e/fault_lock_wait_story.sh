#!/usr/bin/env bash
# Root's editor saves while the host's user holds the lock: the message row
# says so during the wait, SIGTERM, SIGINT and SIGHUP end the wait at once
# with the terminal restored and nothing written, and once the lock is let
# go the save goes through.
. "$(dirname "$0")/fault_lib.sh"

[ "$(id -u)" -eq 0 ] || e2e_skip "needs root, to save beside another user"
e2e_need setpriv
user=$(fault_unprivileged) || e2e_skip "cannot run a program as $FAULT_USER"
group=$(id -gn "$FAULT_USER")
chmod 711 "$E2E_DIR"

# Holds an fcntl write lock on the lock file until it is killed.
cat >"$E2E_DIR/hold.c" <<'C'
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
int main(int argc, char** argv) {
    if (argc != 3) return 2;
    int fd = open(argv[1], O_WRONLY | O_CREAT, 0600);
    struct flock whole = {.l_type = F_WRLCK, .l_whence = SEEK_SET};
    if (fd < 0 || fcntl(fd, F_OFD_SETLK, &whole) != 0) return 1;
    FILE* held = fopen(argv[2], "w");
    if (held == NULL) return 2;
    fclose(held);
    for (;;) pause();
}
C
"${CC:-cc}" -O2 -o "$E2E_DIR/hold" "$E2E_DIR/hold.c" || e2e_skip "no C compiler for the holder"
chmod 755 "$E2E_DIR/hold"

dir=$(e2e_tmpdir)
fault_old_file "$dir"
chown -R "$FAULT_USER:$group" "$dir"
fault_new_file >"$E2E_DIR/qlconfig.new"
marks=$(e2e_tmpdir)
chmod 0777 "$marks"
holder=""
trap '[ -z "$holder" ] || kill "$holder" 2>/dev/null; _e2e_cleanup' EXIT

hold() {
    rm -f "$marks/held"
    $user "$E2E_DIR/hold" "$dir/qlconfig.lock" "$marks/held" &
    holder=$!
    _e2e_poll 5 "the holder did not take the lock" test -e "$marks/held"
}
let_go() {
    kill "$holder"
    wait "$holder" 2>/dev/null
    holder=""
}
to_the_wait() {
    e2e_start -d "$dir" "$(fault_command "" R)"
    e2e_wait_for "ATZ"
    e2e_type "Q"
    e2e_wait_for "QTZ"
    fault_to_confirmation
    e2e_send Y
    e2e_wait_for "Waiting for another program to finish with QLCONFIG..."
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }

hold
for sig in TERM:143 INT:130 HUP:129; do
    echo "== SIG${sig%:*} during the wait"
    to_the_wait
    sent=$(now_ms)
    e2e_signal "${sig%:*}"
    e2e_expect_status "${sig#*:}"
    took=$(($(now_ms) - sent))
    echo "ended ${took} ms after the signal"
    # The wait lasts 10 s: a signal held until it ends shows as seconds.
    [ "$took" -lt 2000 ] || e2e_fail "the wait went on for $took ms after SIG${sig%:*}"
    e2e_stty_same
    fault_editor_gone
    fault_no_temporary "$dir"
    fault_same_file "$dir"
    e2e_stop
done

echo "== the lock let go during the wait"
to_the_wait
let_go
e2e_expect_status 0
cmp -s "$dir/qlconfig" "$E2E_DIR/qlconfig.new" || e2e_fail "qlconfig is not the new file"
e2e_expect_eq "the new file's owner" "$(stat -c '%U' "$dir/qlconfig")" "$FAULT_USER"
e2e_pass
