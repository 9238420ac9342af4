#!/usr/bin/env bash
# An operator sets two hosts with the collection's example playbook: check
# mode says what would change and writes nothing, --diff shows the settings
# lines and never the password (not even at -vvv), the first run changes,
# the second leaves every byte and time stamp alone, a refused value fails
# that host alone, qlconfig_info reads the settings back, and the template
# example's validate refuses a file the host would misread. The example
# inventory runs as shipped. Real ansible-playbook, local connections,
# offline.
. "$(dirname "$0")/lib.sh"

e2e_need ansible-playbook
source=${QUENLOR_SOURCE:?QUENLOR_SOURCE must name the source directory}
examples=$source/ansible/ansible_collections/quenlor/config/examples

work=$(e2e_tmpdir)
h1=$(e2e_tmpdir)
h2=$(e2e_tmpdir)
chmod 0700 "$h1" "$h2"
# Two existing hosts: the editor's new configuration, COM2 at 2400.
for host in "$h1" "$h2"; do
    "$QUENLOR_BIN" -C "$host" --set port=com2 rate=2400 >/dev/null 2>&1 || e2e_fail "could not make $host/qlconfig"
done
cp "$h1/qlconfig" "$work/before"
mkdir -p "$work/home"
: >"$work/ansible.cfg"  # no configuration of this machine's
# The password reaches ansible-playbook in a vars file, as from a vault.
password=Opensesame9
printf 'quenlor_password: %s\n' "$password" >"$work/secret.yml"
python=$(command -v /usr/bin/python3 || command -v python3)
inventory() {
    printf '[quenlor]\n'
    printf 'h1 ansible_connection=local ansible_python_interpreter=%s host_dir=%s\n' "$python" "$h1"
    printf 'h2 ansible_connection=local ansible_python_interpreter=%s host_dir=%s %s\n' "$python" "$h2" "$1"
}
inventory "" >"$work/inventory.ini"
inventory "quenlor_rate=9601" >"$work/refused.ini"

ansible_env() {
    env HOME="$work/home" ANSIBLE_HOME="$work/home/.ansible" ANSIBLE_LOCAL_TEMP="$work/tmp" ANSIBLE_REMOTE_TMP="$work/remote-tmp" \
        ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_CONFIG="$work/ansible.cfg" \
        ANSIBLE_COLLECTIONS_PATH="$source/ansible" "$@"
}
# play PLAYBOOK INVENTORY ARG...: the output in play.log, kept in all.log.
play() {
    local book=$1 inv=$2
    shift 2
    ansible_env ansible-playbook -i "$inv" -e "quenlor_config=$QUENLOR_BIN" -e "@$work/secret.yml" \
        "$@" "$examples/$book" >"$work/play.log" 2>&1 </dev/null
    local status=$?
    cat "$work/play.log" >>"$work/all.log"
    return $status
}
recap() {
    sed -n "s/^$1 *: *//p" "$work/play.log" | tr -s ' ' | cut -d' ' -f1-4
}
expect_recap() {
    local host=$1 want=$2
    [ "$(recap "$host")" = "$want" ] || { cat "$work/play.log"; e2e_fail "$host: $(recap "$host"), not $want"; }
}
shows() {
    grep -qxF -- "$1" "$work/play.log" || { cat "$work/play.log"; e2e_fail "the output lacks: $1"; }
}

echo "== check mode with diff: the lines that would change, nothing written"
play playbook.yml "$work/inventory.ini" --check --diff -vvv || { cat "$work/play.log"; e2e_fail "check mode failed"; }
expect_recap h1 "ok=2 changed=1 unreachable=0 failed=0"
shows "-rate = 2400"
shows "+rate = 9600"
shows "+modem-init = ATZ"
shows "+++ after: $h1/qlconfig"
cmp -s "$h1/qlconfig" "$work/before" || e2e_fail "check mode changed qlconfig"
[ ! -e "$h1/qlconfig.bak" ] || e2e_fail "check mode kept a backup"

echo "== first run with diff: changed, the backup kept"
play playbook.yml "$work/inventory.ini" --diff -vvv || { cat "$work/play.log"; e2e_fail "the first run failed"; }
expect_recap h1 "ok=2 changed=1 unreachable=0 failed=0"
expect_recap h2 "ok=2 changed=1 unreachable=0 failed=0"
shows "+rate = 9600"
# Lines 1, 2 and 5 set, the others as they were, byte for byte.
{
    printf '%s\r\n' ATZ COM1:9600
    sed -n 3,4p "$work/before"
    printf '%s\r\n' "${password^^}"
    tail -n +6 "$work/before"
} >"$work/expected"
cmp -s "$h1/qlconfig" "$work/expected" || e2e_fail "qlconfig: $(od -c "$h1/qlconfig" | head)"
cmp -s "$h1/qlconfig.bak" "$work/before" || e2e_fail "the previous qlconfig was not kept"
grep -q "\"backup_file\": \"$h1/qlconfig.bak\"" "$work/play.log" || e2e_fail "no backup_file returned"

echo "== second run: nothing changed, the files untouched"
touch -d '2001-02-03 04:05:06' "$h1/qlconfig"
stamp=$(stat -c %Y "$h1/qlconfig")
play playbook.yml "$work/inventory.ini" --diff || { cat "$work/play.log"; e2e_fail "the second run failed"; }
expect_recap h1 "ok=2 changed=0 unreachable=0 failed=0"
expect_recap h2 "ok=2 changed=0 unreachable=0 failed=0"
cmp -s "$h1/qlconfig" "$work/expected" || e2e_fail "the second run changed qlconfig"
e2e_expect_eq "time stamp" "$(stat -c %Y "$h1/qlconfig")" "$stamp"

echo "== a refused value fails that host alone, with the program's message"
cp "$h2/qlconfig" "$work/h2-before"
play playbook.yml "$work/refused.ini" && e2e_fail "the play passed with a rate of 9601"
expect_recap h1 "ok=2 changed=0 unreachable=0 failed=0"
expect_recap h2 "ok=1 changed=0 unreachable=0 failed=1"
grep -qF 'rate: \"9601\" is not one of 300, 1200, 2400, 4800, 9600, 19200' "$work/play.log" ||
    { cat "$work/play.log"; e2e_fail "the failure does not say why"; }
cmp -s "$h2/qlconfig" "$work/h2-before" || e2e_fail "the refused run changed h2's qlconfig"

echo "== an unsound file fails that host, with the reason"
# Line 3, which the play does not set, holds no autobaud the host knows.
sed '3s/.*/Fast      \r/' "$work/expected" >"$h2/qlconfig"
play playbook.yml "$work/inventory.ini" && e2e_fail "the play passed on a qlconfig with autobaud Fast"
expect_recap h2 "ok=1 changed=0 unreachable=0 failed=1"
grep -qF ':3: autobaud \"Fast\" is not one of' "$work/play.log" ||
    { cat "$work/play.log"; e2e_fail "the failure does not say why"; }

echo "== qlconfig_info reads the settings back"
ansible_env ansible h1 -i "$work/inventory.ini" -m quenlor.config.qlconfig_info \
    -a "path=$h1 executable=$QUENLOR_BIN" >"$work/play.log" 2>&1 </dev/null ||
    { cat "$work/play.log"; e2e_fail "qlconfig_info failed"; }
cat "$work/play.log" >>"$work/all.log"
for line in '"rate": "9600",' '"port": "COM1:",' '"password": "********",' '"sound": true'; do
    grep -qF -- "$line" "$work/play.log" || { cat "$work/play.log"; e2e_fail "qlconfig_info lacks $line"; }
done

echo "== the template example: validate refuses what the host would misread"
play template.yml "$work/inventory.ini" -e quenlor_rate=9601 && e2e_fail "the template passed with a rate of 9601"
grep -qF ':2: rate \"9601\" is not one of' "$work/play.log" || { cat "$work/play.log"; e2e_fail "validate does not say why"; }
cmp -s "$h1/qlconfig" "$work/expected" || e2e_fail "a refused template replaced qlconfig"
play template.yml "$work/inventory.ini" || { cat "$work/play.log"; e2e_fail "the template example failed"; }
"$QUENLOR_BIN" -C "$h1" --check || e2e_fail "the template wrote an unsound qlconfig"
e2e_expect_eq "the template's password line" "$(sed -n 5p "$h1/qlconfig")" "${password^^}"$'\r'
# The same settings through the module: the password as the template wrote it.
play playbook.yml "$work/inventory.ini" || { cat "$work/play.log"; e2e_fail "the module after the template failed"; }
expect_recap h1 "ok=2 changed=0 unreachable=0 failed=0"

echo "== the shipped inventory runs as it is"
play playbook.yml "$examples/inventory.ini" || { cat "$work/play.log"; e2e_fail "the example inventory failed"; }
expect_recap node1 "ok=2 changed=2 unreachable=0 failed=0"
e2e_expect_eq "node2's rate" "$("$QUENLOR_BIN" -C "$work/home/quenlor-example/node2" --get rate)" 19200

echo "== the password shows nowhere in any output"
if grep -qi "$password" "$work/all.log"; then
    grep -ni "$password" "$work/all.log" | head -5
    e2e_fail "the password is in Ansible's output"
fi
e2e_pass
