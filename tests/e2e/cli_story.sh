#!/usr/bin/env bash
# A script sets up a host over a session without a terminal: the real
# program reads and changes qlconfig with no tty, never waits for a key, and
# answers bad input with one line and the right status. Then the operator
# opens the same host's form with -C.
. "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

host=$(e2e_tmpdir)
out=$E2E_DIR/out
err=$E2E_DIR/err
# No terminal anywhere; a read from stdin would end at once, a key wait forever.
ql() {
    timeout 10 setsid "$QUENLOR_BIN" "$@" </dev/null >"$out" 2>"$err"
}
expect_status() {
    [ "$status" -eq "$1" ] || e2e_fail "$2: status $status, wanted $1; stderr: $(cat "$err")"
}
# One line naming the program, or the file and line it is about.
one_line() {
    [ "$(wc -l <"$err")" -eq 1 ] && grep -Eq '^(quenlor-config: |[^ ]*qlconfig:[0-9]+: )' "$err" \
        || e2e_fail "$1: not one line naming the program or the line: $(cat "$err")"
}

echo "== a new host, from a script"
ql -C "$host" --show; status=$?
expect_status 0 "--show without qlconfig"
grep -qx 'rate = 1200' "$out" || e2e_fail "--show: $(cat "$out")"
[ ! -e "$host/qlconfig" ] || e2e_fail "--show created qlconfig"
ql -C "$host" --set port=com3 port-address=3e8 irq=4 rate=9600 "ring-method=long ring" ring-count=3; status=$?
expect_status 0 "--set"
grep -qx "$host/qlconfig:2: rate: 1200 -> 9600" "$out" || e2e_fail "--set printed: $(cat "$out")"
e2e_expect_eq "line 2" "$(sed -n 2p "$host/qlconfig")" $'COM3:,3E8,49600\r'
ql -C "$host" --check; status=$?
expect_status 0 "--check"
ql -C "$host" --get ring-method; status=$?
e2e_expect_eq "--get" "$(cat "$out")" "Long Ring"
cp "$host/qlconfig" "$E2E_DIR/good"

echo "== the password from standard input, never on the command line"
printf '# from the vault\r\npassword=Vault7\r\n\nrate=2400\n' \
    | timeout 10 setsid "$QUENLOR_BIN" -C "$host" --set-from - --json >"$out" 2>"$err"; status=$?
expect_status 0 "--set-from -"
grep -q '"password": {"changed": true}' "$out" \
    || e2e_fail "--set-from - printed: $(cat "$out")"
ql -C "$host" --get password
e2e_expect_eq "password set from stdin" "$(cat "$out")" "VAULT7"
echo 'password=two words' | timeout 10 setsid "$QUENLOR_BIN" -C "$host" --set-from - >"$out" 2>"$err"; status=$?
expect_status 1 "a refused password"
one_line "a refused password"
! grep -q "two words" "$err" || e2e_fail "the refused password was echoed: $(cat "$err")"
ql -C "$host" --set rate=9600
cp "$host/qlconfig" "$E2E_DIR/good"

echo "== two scripts at once: neither change is lost"
for i in 1 2 3 4 5 6 7 8 9 10; do
    ql -C "$host" --set rate=1200 program= || e2e_fail "resetting: $(cat "$err")"
    timeout 10 "$QUENLOR_BIN" -C "$host" --set rate=2400 >/dev/null 2>&1 &
    timeout 10 "$QUENLOR_BIN" -C "$host" --set "program=RUN $i" >/dev/null 2>&1 &
    wait
    ql -C "$host" --show
    grep -qx 'rate = 2400' "$out" && grep -qx "program = RUN $i" "$out" \
        || e2e_fail "run $i: a change was lost: $(cat "$out")"
done
ql -C "$host" --set rate=9600 program=
cp "$host/qlconfig" "$E2E_DIR/good"

echo "== bad input: one line, the right status, nothing written"
while IFS='|' read -r want what args; do
    # shellcheck disable=SC2086
    ql -C "$host" $args; status=$?
    expect_status "$want" "$what"
    one_line "$what"
    cmp -s "$host/qlconfig" "$E2E_DIR/good" || e2e_fail "$what changed qlconfig"
done <<'CASES'
2|unknown option|--frobnicate
2|unknown setting|--set colour=blue
2|no =|--set rate
2|nothing to set|--set
2|same name twice|--set rate=300 rate=300
2|--get of an unknown name|--get colour
1|value too long|--set irq=12
1|outside a choice list|--set rate=38400
1|letter for ring-count|--set ring-count=x
1|ring count under Long Ring only|--set ring-method=regular ring-count=5
CASES
# An answer that cannot be written is no answer: a script must see it fail.
for args in "--show" "--get rate" "--help"; do
    # shellcheck disable=SC2086
    timeout 10 setsid "$QUENLOR_BIN" -C "$host" $args </dev/null >/dev/full 2>"$err"; status=$?
    expect_status 1 "$args into a full disk"
    one_line "$args into a full disk"
    grep -q "cannot write standard output: No space left on device" "$err" \
        || e2e_fail "$args into a full disk: $(cat "$err")"
done
ql -C "$E2E_DIR/none" --show; status=$?
expect_status 2 "-C a missing directory"
one_line "-C a missing directory"

echo "== qlconfig that is no settings file"
odd=$(e2e_tmpdir)
mkfifo "$odd/qlconfig"
ql -C "$odd" --check; status=$?
expect_status 1 "a FIFO (status 124 means it waited on it)"
grep -q "not a regular file" "$err" || e2e_fail "FIFO: $(cat "$err")"
# Nor are the assignments read from one: no one writes to it.
ql -C "$host" --set-from "$odd/qlconfig"; status=$?
expect_status 2 "--set-from a FIFO (status 124 means it waited on it)"
grep -q "cannot read $odd/qlconfig: not a regular file" "$err" || e2e_fail "--set-from FIFO: $(cat "$err")"
rm "$odd/qlconfig" && mkdir "$odd/qlconfig"
ql -C "$host" --set-from "$odd/qlconfig"; status=$?
expect_status 2 "--set-from a directory"
ql -C "$odd" --set rate=300; status=$?
expect_status 1 "a directory"

if [ "$(id -u)" -eq 0 ]; then
    echo "== an unwritable directory, an unreadable file (as an unprivileged user)"
    locked=$(e2e_tmpdir)
    cp "$E2E_DIR/good" "$locked/qlconfig"
    chmod 0644 "$locked/qlconfig"
    chmod 0755 "$E2E_DIR" "$locked"
    # The build directory must be reachable for the unprivileged user.
    if setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$QUENLOR_BIN"; then
        timeout 10 setpriv --reuid=65534 --regid=65534 --clear-groups \
            "$QUENLOR_BIN" -C "$locked" --set rate=300 </dev/null >"$out" 2>"$err"; status=$?
        expect_status 1 "an unwritable directory"
        one_line "an unwritable directory"
        grep -q "Permission denied" "$err" || e2e_fail "unwritable: $(cat "$err")"
        cmp -s "$locked/qlconfig" "$E2E_DIR/good" || e2e_fail "the old file was not kept"
        e2e_expect_eq "files left" "$(ls -A "$locked")" "qlconfig"
        chmod 0600 "$locked/qlconfig"
        timeout 10 setpriv --reuid=65534 --regid=65534 --clear-groups \
            "$QUENLOR_BIN" -C "$locked" --show </dev/null >"$out" 2>"$err"; status=$?
        expect_status 1 "an unreadable qlconfig"
        one_line "an unreadable qlconfig"
        grep -qF "cannot read $locked/qlconfig: Permission denied" "$err" || e2e_fail "unreadable: $(cat "$err")"
    else
        echo "(the build is not reachable by an unprivileged user: unwritable directory left to the config tests)"
    fi
fi

echo "== the completion: values in any case, each name once"
complete_words() {
    # The completion asks the program on the PATH for its settings.
    PATH=$(dirname "$QUENLOR_BIN"):$PATH bash -c '. "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _quenlor_config
             printf "%s\n" "${COMPREPLY[@]}"' _ "$QUENLOR_SOURCE/docs/bash-completion/quenlor-config" "$@" \
        | sort | tr '\n' ' '
}
e2e_expect_eq "port=c" "$(complete_words quenlor-config --set port = c)" "COM1 COM2 COM3 COM4 "
e2e_expect_eq "true-ring=y" "$(complete_words quenlor-config --set true-ring = y)" "Yes "
e2e_expect_eq "a name given" "$(complete_words quenlor-config --set ring-count = 3 ring)" "ring-method= "
e2e_expect_eq "after --set-from" \
    "$(complete_words quenlor-config --set-from - program = x pro)" "program-2= "
for mode in --show --diff; do
    e2e_expect_eq "a file after $mode" "$(cd "$host" && complete_words quenlor-config "$mode" qlconfig.b)" "qlconfig.bak "
done

# Readline itself puts what the matches share in place of "c".
printf '%s\n' "PS1='completing$ '" "PATH=$(e2e_quote "$(dirname "$QUENLOR_BIN")"):\$PATH" \
    ". $(e2e_quote "$QUENLOR_SOURCE/docs/bash-completion/quenlor-config")" >"$E2E_DIR/bashrc"
# bash prompts on standard error, which the story keeps apart.
e2e_start "bash --noprofile --rcfile $(e2e_quote "$E2E_DIR/bashrc") -i 2>&1"
e2e_wait_for 'completing$'
e2e_type "quenlor-config --set port=c"
e2e_send Tab
e2e_wait_for 'quenlor-config --set port=COM'
e2e_send C-c
e2e_type "exit 0"
e2e_send Enter
e2e_expect_status 0

echo "== the operator opens the same host's form with -C"
cp "$E2E_DIR/good" "$host/qlconfig"
e2e_start "$QUENLOR_BIN -C $host R"
e2e_wait_for "Modem Initialization String:"
e2e_wait_for "Long Ring"
e2e_send Escape
e2e_expect_status 0
cmp -s "$host/qlconfig" "$E2E_DIR/good" || e2e_fail "Esc changed qlconfig"
e2e_pass
