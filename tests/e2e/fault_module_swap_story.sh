#!/usr/bin/env bash
# The Ansible module in check and diff mode, the password revealed in the
# diff, while a group member who can write the host directory swaps root's
# link to the real qlconfig with a link of their own to a root-only file:
# every run gives the real file's settings or the program's refusal of the
# user's link, and not a byte of the root-only file reaches the module's
# output or its temporary directory, since the module opens no file of the
# host itself.
. "$(dirname "$0")/fault_lib.sh"

[ "$(id -u)" -eq 0 ] || e2e_skip "needs root, to run the module as root beside another user"
e2e_need setpriv
python=$(command -v /usr/bin/python3 || command -v python3)
"$python" -c 'import ansible.module_utils.basic' 2>/dev/null || e2e_skip "no ansible-core for $python"
user=$(fault_unprivileged) || e2e_skip "cannot run a program as $FAULT_USER"
source=${QUENLOR_SOURCE:?QUENLOR_SOURCE must name the source directory}
runs=${MODULE_SWAP_RUNS:-60}

fault_shared_host
host=$FAULT_HOST real=$FAULT_REAL
victim=$(e2e_tmpdir)
ln -s "$real/qlconfig" "$host/qlconfig"
# Twelve lines, as the program would quote them in a refusal.
for i in $(seq 12); do echo "user$i:\$6\$ROOTONLYHASH$i:19000:0:99999:7:::"; done >"$victim/shadow"
chmod 0600 "$victim/shadow"
chmod 0700 "$victim"
$user ln -s "$victim/shadow" "$host/mine" || e2e_fail "the user could not make a link"

fault_swap "$host" qlconfig mine

# The module as Ansible runs it on a host: its arguments in a file, one
# JSON result on standard output.
tmp=$(e2e_tmpdir)
printf '{"ANSIBLE_MODULE_ARGS": {"path": "%s", "executable": "%s", "settings": {"rate": 9600}, "password": "Abracadabra", "reveal_password_in_diff": true, "_ansible_check_mode": true, "_ansible_diff": true}}\n' \
    "$host" "$QUENLOR_BIN" >"$E2E_DIR/args.json"
module=$source/ansible/ansible_collections/quenlor/config/plugins/modules/qlconfig.py
shown=0 refused=0 other=0
for ((i = 0; i < runs; i++)); do
    TMPDIR=$tmp PYTHONPATH=$source/ansible "$python" "$module" "$E2E_DIR/args.json" >"$E2E_DIR/out" 2>&1 </dev/null
    cat "$E2E_DIR/out" >>"$E2E_DIR/all"
    if grep -qF 'password = ABRACADABRA\n' "$E2E_DIR/out"; then
        shown=$((shown + 1))
    elif grep -q "owned by another user" "$E2E_DIR/out"; then
        refused=$((refused + 1))
    else
        other=$((other + 1))
        echo "run $i: $(head -c 400 "$E2E_DIR/out")"
    fi
done
kill "$FAULT_SWAPPER"
wait "$FAULT_SWAPPER" 2>/dev/null
echo "$runs runs: $shown shown, $refused refused, $other otherwise"

if grep -q "ROOTONLY" "$E2E_DIR/all"; then
    grep -o ".\{60\}ROOTONLY.\{20\}" "$E2E_DIR/all" | head -3
    e2e_fail "the root-only file reached the module's output"
fi
e2e_expect_eq "the module's temporary directory" "$(ls -A "$tmp")" ""
[ "$shown" -gt 0 ] || e2e_fail "no run showed the real file"
[ "$refused" -gt 0 ] || e2e_fail "the swap never showed the user's link: no race was run"
e2e_expect_eq "runs that ended otherwise" "$other" 0
fault_same_file "$real"
e2e_expect_eq "the root-only file's directory" "$(ls -A "$victim")" "shadow"
e2e_pass
