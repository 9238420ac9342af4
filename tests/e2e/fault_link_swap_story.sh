#!/usr/bin/env bash
# A group member who can write the host directory swaps root's link to the
# real qlconfig with a link of their own to a root-only file, over and over,
# while root saves in a loop: every save writes the real file or is refused,
# and nothing outside the host directory and the real file's is touched.
. "$(dirname "$0")/fault_lib.sh"

[ "$(id -u)" -eq 0 ] || e2e_skip "needs root, to save as root beside another user"
e2e_need setpriv
user=$(fault_unprivileged) || e2e_skip "cannot run a program as $FAULT_USER"
saves=${LINK_SWAP_SAVES:-2000}

fault_shared_host
host=$FAULT_HOST real=$FAULT_REAL
victim=$(e2e_tmpdir)
ln -s "$real/qlconfig" "$host/qlconfig"
printf 'ROOT ONLY\n' >"$victim/some-root-file"
chmod 0600 "$victim/some-root-file"
chmod 0700 "$victim"
victim_before=$(stat -c '%i %s %Y' "$victim/some-root-file")
$user ln -s "$victim/some-root-file" "$host/mine" || e2e_fail "the user could not make a link"

# The swap of the two links, as fast as it goes.
fault_swap "$host" qlconfig mine

# Four loops at once, to keep the story short under a sanitizer build; each
# tallies its saves in a file of its own.
save_loop() {
    local i rate written=0 refused=0 other=0
    for ((i = $1; i < saves; i += 4)); do
        # Two rates in turn: every save that goes through writes the file.
        rate=$((i % 8 < 4 ? 2400 : 4800))
        if "$QUENLOR_BIN" -C "$host" --set rate=$rate >/dev/null 2>"$E2E_DIR/err.$1"; then
            written=$((written + 1))
        elif grep -q "owned by another user" "$E2E_DIR/err.$1"; then
            refused=$((refused + 1))
        else
            other=$((other + 1))
            echo "save $i: $(cat "$E2E_DIR/err.$1")"
        fi
    done
    echo "$written $refused $other" >"$E2E_DIR/tally.$1"
}
start=$(date +%s%N)
for loop in 0 1 2 3; do save_loop $loop & done
wait $(jobs -p | grep -vx "$FAULT_SWAPPER")
elapsed=$((($(date +%s%N) - start) / 1000000))
written=0 refused=0 other=0
for loop in 0 1 2 3; do
    read -r w r o <"$E2E_DIR/tally.$loop" || e2e_fail "save loop $loop gave no tally"
    written=$((written + w)) refused=$((refused + r)) other=$((other + o))
done
kill "$FAULT_SWAPPER"
wait "$FAULT_SWAPPER" 2>/dev/null
echo "$saves saves in $elapsed ms: $written written, $refused refused, $other failed otherwise"

e2e_expect_eq "the root-only file" "$(cat "$victim/some-root-file")" "ROOT ONLY"
e2e_expect_eq "its inode, size and time" "$(stat -c '%i %s %Y' "$victim/some-root-file")" "$victim_before"
e2e_expect_eq "the root-only file's directory" "$(ls -A "$victim")" "some-root-file"
[ "$written" -gt 0 ] || e2e_fail "no save went through"
[ "$refused" -gt 0 ] || e2e_fail "the swap never showed the user's link: no race was run"
e2e_expect_eq "saves that failed otherwise" "$other" 0
e2e_expect_eq "the real directory" "$(ls -A "$real" | sort | tr '\n' ' ')" "qlconfig qlconfig.bak qlconfig.lock "
e2e_expect_eq "the host directory" "$(ls -A "$host" | sort | tr '\n' ' ')" "mine qlconfig "
e2e_pass
