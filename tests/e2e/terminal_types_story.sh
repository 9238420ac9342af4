#!/usr/bin/env bash
# Terminals older than an xterm, as a newcomer meets them: vt100, vt220 and
# ansi under the C locale and under UTF-8. The form reads right, no terminfo
# padding reaches the terminal as text, outside UTF-8 no byte of 0x80 or
# above reaches it at all (line drawing through the alternate set where the
# terminal has one in ASCII), and Backspace, the tty's erase character,
# deletes one character whatever terminfo says the key sends.
. "$(dirname "$0")/fault_lib.sh"
export LC_ALL=C.UTF-8  # character counts of the captured rows

dir=$(e2e_tmpdir)
fault_old_file "$dir"
e2e_need script  # util-linux: records the bytes on a terminal of its own

for term in vt100 vt220 ansi; do
    for locale in C C.UTF-8; do
        echo "== TERM=$term LC_ALL=$locale"
        log="$E2E_DIR/$term-$locale.out"
        # script records every byte the editor writes, on a terminal of its own.
        e2e_start -d "$dir" -e "TERM=$term" -e "LC_ALL=$locale" \
            "script -qfe -c $(e2e_quote "$(e2e_editor R)") $(e2e_quote "$log")"
        e2e_wait_for "Modem Initialization String:"
        e2e_wait_for "[F1]=Help"
        e2e_wait_for "Quenlor Configuration:"
        row=$(e2e_row 4)
        e2e_expect_eq "the modem field" "${row:7:5}" "ATZ  "
        e2e_send End BSpace
        e2e_wait_for "AT  "
        row=$(e2e_row 4)
        e2e_expect_eq "after Backspace" "${row:7:5}" "AT   "
        e2e_send Escape
        e2e_expect_status 0
        e2e_stty_same
        fault_same_file "$dir"
        LC_ALL=C grep -q '\$<' "$log" && e2e_fail "terminfo padding written as text"
        if [ "$locale" = C ]; then
            LC_ALL=C grep -q $'[\x80-\xff]' "$log" && e2e_fail "a byte of 0x80 or above outside UTF-8"
            if [ "$term" != ansi ]; then
                grep -qF $'\x1b(0' "$log" || grep -qF $'\x0e' "$log" ||
                    e2e_fail "line drawing never used the alternate set"
            fi
        else
            grep -qF "║" "$log" || e2e_fail "no box drawing under UTF-8"
        fi
        e2e_stop
    done
done

e2e_pass
