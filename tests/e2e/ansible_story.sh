#!/usr/bin/env bash
# An operator sets the port, rate and modem string of a host with the
# playbook in docs/ansible: a run in check mode says it would change and
# writes nothing, the first run changes qlconfig to exactly those settings,
# the second reports nothing changed and leaves the file alone.
# Real ansible-playbook, a local connection, offline.
. "$(dirname "$0")/lib.sh"

command -v ansible-playbook >/dev/null || e2e_fail "ansible-playbook is not installed (Debian: ansible-core)"
source=${QUENLOR_SOURCE:?QUENLOR_SOURCE must name the source directory}

host=$(e2e_tmpdir)
work=$(e2e_tmpdir)
# An existing host: the editor's new configuration, COM2 at 2400.
(cd "$host" && "$QUENLOR_BIN" --set port=com2 rate=2400 >/dev/null 2>&1) || e2e_fail "could not make the host's qlconfig"
cp "$host/qlconfig" "$work/before"
: >"$work/ansible.cfg"  # no configuration of this machine's
cat >"$work/inventory.ini" <<INVENTORY
[quenlor]
localhost ansible_connection=local ansible_python_interpreter=$(command -v python3) host_dir=$host
INVENTORY

play() {
    ANSIBLE_HOME="$work/home" ANSIBLE_LOCAL_TEMP="$work/tmp" ANSIBLE_NOCOLOR=1 \
        ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_CONFIG="$work/ansible.cfg" \
        ansible-playbook -i "$work/inventory.ini" -e "quenlor_config=$QUENLOR_BIN" \
        -e quenlor_port=COM1 -e quenlor_rate=9600 -e quenlor_modem_init=ATZ \
        "$@" "$source/docs/ansible/playbook.yml" >"$work/play.log" 2>&1 </dev/null
}
recap() {
    sed -n 's/^localhost *: *//p' "$work/play.log" | tr -s ' '
}

echo "== check mode: it would change, and nothing is written"
play --check || { cat "$work/play.log"; e2e_fail "the run in check mode failed"; }
case $(recap) in
    "ok=1 changed=1 unreachable=0 failed=0 skipped=1"*) ;;
    *) cat "$work/play.log"; e2e_fail "check mode: $(recap)" ;;
esac
cmp -s "$host/qlconfig" "$work/before" || e2e_fail "check mode changed qlconfig"

echo "== first run: changed"
play || { cat "$work/play.log"; e2e_fail "the first run failed"; }
case $(recap) in
    "ok=2 changed=1 unreachable=0 failed=0"*) ;;
    *) cat "$work/play.log"; e2e_fail "first run: $(recap)" ;;
esac
# The two lines set, the other ten as they were, byte for byte.
{ printf '%s\r\n' ATZ COM1:9600; tail -n +3 "$work/before"; } >"$work/expected"
cmp -s "$host/qlconfig" "$work/expected" || e2e_fail "qlconfig: $(od -c "$host/qlconfig" | head)"
"$QUENLOR_BIN" -C "$host" --check || e2e_fail "the playbook left an unsound qlconfig"
cp "$host/qlconfig" "$work/after-first"

echo "== second run: nothing changed, the file untouched"
touch -d '2001-02-03 04:05:06' "$host/qlconfig"
stamp=$(stat -c %Y "$host/qlconfig")
play || { cat "$work/play.log"; e2e_fail "the second run failed"; }
case $(recap) in
    "ok=2 changed=0 unreachable=0 failed=0"*) ;;
    *) cat "$work/play.log"; e2e_fail "second run: $(recap)" ;;
esac
cmp -s "$host/qlconfig" "$work/after-first" || e2e_fail "the second run changed qlconfig"
e2e_expect_eq "time stamp" "$(stat -c %Y "$host/qlconfig")" "$stamp"

echo "== an unsound file fails the play"
printf 'ATZ\r\nCOM1:9600\r\n' >"$host/qlconfig"
play && e2e_fail "the play passed on a qlconfig of two lines"
grep -q "has 2 lines" "$work/play.log" || { cat "$work/play.log"; e2e_fail "the failure does not say why"; }
e2e_pass
