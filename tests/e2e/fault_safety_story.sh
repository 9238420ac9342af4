#!/usr/bin/env bash
# Settings and help texts that hold ESC, CSI, OSC, BEL and other control
# bytes reach the screen as CP437 glyphs and never the terminal raw: every
# byte the editor writes is recorded (script(1) between tmux and the editor)
# and searched for the hostile sequences.
. "$(dirname "$0")/fault_lib.sh"
e2e_need script

dir=$(e2e_tmpdir)
esc=$'\e' bel=$'\a'
# Line 1 is cut at its first blank, so the modem string has none.
e2e_file_with "${E2E_OLD_SETTINGS[@]}" | e2e_with_line 1 "AT${esc}[2J${esc}]0;pwned${bel}Z" |
    e2e_with_line 4 "Hi ${esc}[2J ${esc}]0;pwned${bel} ${esc}[31mred $(printf '\x9b')2J a${bel}b"$'\r'"c" \
        >"$dir/qlconfig"
cp "$dir/qlconfig" "$E2E_DIR/qlconfig.old"

# A help file whose only category, 3 (the modem field), holds the same bytes:
# the head of a one-category file, then the text.
{
    fault_help_head
    printf '%s\r\n' "Screen ${esc}[2J cleared?" "Title ${esc}]0;pwned${bel} set?" \
        "Bell${bel}${bel} and $(printf '\x9b')31m" "*E"
} >"$dir/CONFIG.HLP"

# record LOCALE ARGS: runs the editor under script(1) in tmux, through the
# form and its help, and leaves every byte it wrote in $E2E_DIR/bytes.
record() {
    rm -f "$E2E_DIR/bytes"
    e2e_start -d "$dir" -e LC_ALL="$1" \
        "script -q -e -c $(e2e_quote "$(e2e_editor $2)") $(e2e_quote "$E2E_DIR/bytes")"
    e2e_wait_for "Modem Initialization String:"
    e2e_wait_for "Lock Port"
    e2e_screen >"$E2E_DIR/screen"
    e2e_send F1
    e2e_wait_for "[ Help ]"
    e2e_wait_for "cleared?"
    e2e_screen >>"$E2E_DIR/screen"
    e2e_send Escape
    e2e_wait_gone "[ Help ]"
    e2e_send Escape
    e2e_expect_status 0
    e2e_stty_same
    fault_same_file "$dir"
    e2e_stop
}

has() {  # has BYTES: the recording holds them
    LC_ALL=C grep -qaF -- "$1" "$E2E_DIR/bytes"
}
on_screen() {  # the form or its help showed TEXT
    grep -qF -- "$1" "$E2E_DIR/screen" || e2e_fail "not shown: $1"
}
no_raw_sequences() {
    has "$bel" && e2e_fail "$1: a BEL reached the terminal"
    has "$esc]" && e2e_fail "$1: an OSC reached the terminal"
    has "$esc[2J" && e2e_fail "$1: ESC [2J reached the terminal"
    has "pwned$bel" && e2e_fail "$1: an OSC's text reached the terminal"
    return 0
}

echo "== UTF-8: glyphs for the control bytes"
record C.UTF-8 R
no_raw_sequences UTF-8
has "←[2J←]0;pwned•Z" || e2e_fail "UTF-8: the modem string's glyphs were not written"
on_screen "AT←[2J←]0;pwned•Z"
on_screen "Hi ←[2J ←]0;pwned• ←[31mred ¢2J a•b♪c"
# In help, BEL acts as a control character and shows nothing.
on_screen "Screen ←[2J cleared?"
on_screen "Title ←]0;pwned set?"
on_screen "Bell and ¢31m"

echo "== ASCII, every cell written through (S): plain ASCII stand-ins"
record C "R S"
no_raw_sequences ASCII
LC_ALL=C grep -qaP '[\x80-\xff]' "$E2E_DIR/bytes" && e2e_fail "ASCII: 8-bit bytes written"
on_screen "AT<[2J<]0;pwned.Z"
on_screen "Screen <[2J cleared?"

e2e_pass
