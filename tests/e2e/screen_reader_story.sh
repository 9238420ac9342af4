#!/usr/bin/env bash
# A blind operator's session with --screen-reader: after every step the
# terminal's cursor stands on what has the focus (the notice, the field,
# each entry the bar of a pick-list reaches, the port dialog's field, help's
# cross-reference and the first letter of the page it leads to, the answer
# of the confirmation), and not one byte of a line-drawing glyph reaches the
# terminal. Then, on a vt100, which cannot hide the cursor, the same places
# without the mode, and a pick-list's bar.
. "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

dir=$(e2e_tmpdir)
{
    printf '@category 2 General\nGeneral help\n'
    printf '@category 3 Modem string\nThe modem string, see ^Ports^ too\n'
    for n in $(seq 4 14); do printf '@category %d Item %d\nItem %d\n' "$n" "$n" "$n"; done
    # A centred title: the focus is its first letter, not the blank before.
    printf '@category 20 Ports\n          About the ports\n'
} >"$dir/help.txt"
"${QUENLOR_BUILD:?}/quenlor-helpc" "$dir/help.txt" "$dir/CONFIG.HLP" >/dev/null ||
    e2e_fail "the help source did not compile"

# step NAME "ROW COLUMN 1" KEYS...: the keys, then the cursor's place.
step() {
    local name=$1 want=$2
    shift 2
    [ $# -eq 0 ] || e2e_send "$@"
    e2e_wait_cursor "$want" || e2e_fail "$name: the cursor is at $(e2e_cursor), not $want"
    echo "ok: $name at $want"
}

e2e_need script  # util-linux: records every byte on a terminal of its own
log="$E2E_DIR/screen-reader.out"
e2e_start -d "$dir" "script -qfe -c $(e2e_quote "$(e2e_editor --screen-reader N)") $(e2e_quote "$log")"
e2e_wait_for "Cannot find the file QLCONFIG."
step "the notice" "9 25 1"
e2e_send x
e2e_wait_for "Modem Initialization String:"
step "the modem field" "4 7 1"
step "help's cross-reference" "4 31 1" F1
e2e_wait_for "see Ports too"
step "the page it leads to" "4 19 1" Enter
e2e_wait_for "About the ports"
step "the field again" "4 7 1" Escape
e2e_wait_for "Modem Initialization String:"
step "the port pick-list" "7 29 1" Enter
e2e_wait_for "COM4:"
step "the bar on COM2" "8 29 1" Down
step "the bar on COM3" "9 29 1" Down
step "the bar on COM4" "10 29 1" Down
step "the port dialog's field" "5 55 1" Enter
e2e_wait_for "Port Address:"
e2e_type 2e85  # a COM4 without its address is never written
step "the rate pick-list" "9 53 1" Enter
e2e_wait_gone "Port Address:"
step "the confirmation's answer" "4 76 1" F10
e2e_wait_for "Is this information correct?"
# The pane shows no line or block: borders, help's frame, shadows as blanks.
# (U+2500 to U+259F: the UTF-8 bytes E2 94 to E2 96.)
glyph=$'\xe2[\x94\x95\x96]'
if e2e_screen | LC_ALL=C grep -q "$glyph"; then e2e_fail "line drawing on the screen"; fi
e2e_send Escape
e2e_wait_gone "Is this information correct?"
e2e_send Escape
e2e_expect_status 0
LC_ALL=C grep -q "$glyph" "$log" && e2e_fail "a line-drawing glyph was sent"
grep -qF "Cannot find" "$log" || e2e_fail "nothing was recorded"
[ -e "$dir/qlconfig" ] && e2e_fail "qlconfig written"
e2e_stop

# A vt100 has no civis: the cursor it cannot hide stands on the focus.
e2e_start -d "$dir" -e TERM=vt100 "$(e2e_editor N)"
e2e_wait_for "Cannot find the file QLCONFIG."
step "vt100: the notice" "9 25 1"
e2e_send x
e2e_wait_for "Modem Initialization String:"
step "vt100: help's cross-reference" "4 31 1" F1
step "vt100: the page it leads to" "4 19 1" Enter
e2e_wait_for "About the ports"
step "vt100: the field again" "4 7 1" Escape
# The cursor a pick-list parks follows its bar.
step "vt100: the port pick-list" "7 29 1" Enter
e2e_wait_for "COM4:"
step "vt100: the bar on COM2" "8 29 1" Down
step "vt100: the bar on COM1" "7 29 1" Up
# Every field after the port opens its own list: the session ends here.
e2e_signal TERM
e2e_expect_status 143
e2e_stop

# The waiting screen of a terminal too small for the form is a message too:
# the cursor on its first character, shown in the mode, parked on a vt100.
# waiting NAME START-OPTION... -- EDITOR-ARG...
waiting() {
    local name=$1 start=() editor=()
    shift
    while [ "$1" != -- ]; do start+=("$1"); shift; done
    shift
    editor=("$@")
    e2e_start -s 60x20 -d "$dir" "${start[@]}" "$(e2e_editor "${editor[@]}")"
    e2e_wait_for "enlarge it"
    step "$name: the waiting screen at start" "9 4 1"
    e2e_resize 80x25
    e2e_wait_for "Cannot find the file QLCONFIG."
    e2e_resize 60x20
    e2e_wait_for "enlarge it"
    step "$name: the waiting screen" "9 4 1"
    e2e_resize 80x25
    e2e_wait_for "Cannot find the file QLCONFIG."
    e2e_send x
    e2e_wait_for "Modem Initialization String:"
    e2e_send Escape
    e2e_expect_status 0
    e2e_stop
}
waiting "the mode" -- --screen-reader N
waiting "vt100" -e TERM=vt100 -- N

e2e_pass
