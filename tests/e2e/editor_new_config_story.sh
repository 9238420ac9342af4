#!/usr/bin/env bash
# A new configuration: the missing-file notice, the defaults, F10 and Y, and
# the twelve lines of "qlconfig" byte for byte.
. "$(dirname "$0")/lib.sh"

dir=$(e2e_tmpdir)
password=$(sed -n 's/^QUENLOR_DEFAULT_PASSWORD:STRING=//p' "$QUENLOR_BUILD/CMakeCache.txt")
[ -n "$password" ] || password=HOST

e2e_start -d "$dir" "$QUENLOR_BIN"
e2e_wait_for "Cannot find the file QLCONFIG."
e2e_wait_for "Press a key to continue ..."
e2e_send Space
e2e_wait_for "Modem Initialization String:"
e2e_wait_for "ATM0Q0E0V1H0S2=255S10=30S0=0"
e2e_send F10
e2e_wait_for "Is this information correct?"
e2e_send Y
e2e_expect_status 0
e2e_stty_same

printf '%s\r\n' "ATM0Q0E0V1H0S2=255S10=30S0=0" "COM1:1200" "Autobaud  " \
    " * * * Quenlor 6.0 At Your Service * * *" "$password" R N T "" "" "" "No   " \
    >"$dir/expected"
cmp "$dir/expected" "$dir/qlconfig" || e2e_fail "qlconfig differs: $(od -c "$dir/qlconfig" | head -20)"
e2e_pass
