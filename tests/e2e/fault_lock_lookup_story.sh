#!/usr/bin/env bash
# The lock, the read and the write of a save work from one lookup: while
# another program holds the lock of the real qlconfig for the whole story, a
# group member who can write the host directory exchanges root's links on
# the way ("real", "qlconfig") with links of their own, over and over, and
# root's --set runs in a loop. Every run is refused or waits for the lock
# (and is stopped): none writes while the lock is held, none writes where the
# user's links lead. LOCK_LOOKUP_SAVES sets the number of runs.
. "$(dirname "$0")/fault_lib.sh"

[ "$(id -u)" -eq 0 ] || e2e_skip "needs root, to save as root beside another user"
e2e_need setpriv timeout
[ -x /usr/bin/python3 ] || e2e_skip "no /usr/bin/python3 to hold the lock with"
user=$(fault_unprivileged) || e2e_skip "cannot run a program as $FAULT_USER"
group=$(id -gn "$FAULT_USER")
saves=${LOCK_LOOKUP_SAVES:-200}

fault_shared_host
host=$FAULT_HOST real=$FAULT_REAL
decoy=$(e2e_tmpdir)
: >"$real/qlconfig.lock"
chmod 0600 "$real/qlconfig.lock"
ln -s "$real" "$host/real"
ln -s real/qlconfig "$host/qlconfig"
cp "$real/qlconfig" "$decoy/qlconfig"
chown -R "$FAULT_USER:$group" "$decoy"
$user ln -s "$decoy" "$host/mine-real" || e2e_fail "the user could not make a link"
$user ln -s "$decoy/qlconfig" "$host/mine-ql"
decoy_before=$(ls -lA --time-style=+%s.%N "$decoy")

# The lock held, as a save in another program holds it.
marks=$(e2e_tmpdir)
chmod 0777 "$marks"
/usr/bin/python3 -c 'import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_WRONLY)
fcntl.lockf(fd, fcntl.LOCK_EX)
open(sys.argv[2], "w").close()
time.sleep(600)' "$real/qlconfig.lock" "$marks/held" &
holder=$!

trap 'kill "$holder" 2>/dev/null; _e2e_cleanup' EXIT
_e2e_poll 5 "the lock was never held" test -e "$marks/held"
fault_swap "$host" real mine-real qlconfig mine-ql
swapper=$FAULT_SWAPPER
trap 'kill "$swapper" "$holder" 2>/dev/null; _e2e_cleanup' EXIT

# Four loops at once; a run that waits for the lock is stopped after a
# moment, since the lock stays held.
save_loop() {
    local i written=0 refused=0 waited=0 other=0 status
    for ((i = $1; i < saves; i += 4)); do
        timeout 0.5 "$QUENLOR_BIN" -C "$host" --set rate=$((i % 2 ? 2400 : 4800)) >/dev/null 2>"$E2E_DIR/err.$1"
        status=$?
        if [ "$status" -eq 0 ]; then
            written=$((written + 1))
        elif [ "$status" -eq 124 ]; then
            waited=$((waited + 1))
        elif grep -q "owned by another user" "$E2E_DIR/err.$1"; then
            refused=$((refused + 1))
        else
            other=$((other + 1))
            echo "save $i: status $status: $(cat "$E2E_DIR/err.$1")"
        fi
    done
    echo "$written $refused $waited $other" >"$E2E_DIR/tally.$1"
}
start=$(date +%s%N)
for loop in 0 1 2 3; do save_loop $loop & done
wait $(jobs -p | grep -vxE "$swapper|$holder")
elapsed=$((($(date +%s%N) - start) / 1000000))
written=0 refused=0 waited=0 other=0
for loop in 0 1 2 3; do
    read -r w r t o <"$E2E_DIR/tally.$loop" || e2e_fail "save loop $loop gave no tally"
    written=$((written + w)) refused=$((refused + r)) waited=$((waited + t)) other=$((other + o))
done
kill "$swapper" "$holder"
wait "$swapper" "$holder" 2>/dev/null
echo "$saves saves in $elapsed ms: $written written, $refused refused, $waited waited for the lock, $other failed otherwise"

e2e_expect_eq "saves that wrote while the lock was held" "$written" 0
fault_same_file "$real"
e2e_expect_eq "the real directory" "$(ls -A "$real" | sort | tr '\n' ' ')" "qlconfig qlconfig.lock "
e2e_expect_eq "the user's directory" "$(ls -lA --time-style=+%s.%N "$decoy")" "$decoy_before"
[ "$refused" -gt 0 ] || e2e_fail "the swap never showed the user's links: no race was run"
[ "$waited" -gt 0 ] || e2e_fail "no run found the real file to wait for"
e2e_expect_eq "saves that failed otherwise" "$other" 0
e2e_pass
