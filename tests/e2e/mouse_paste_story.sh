#!/usr/bin/env bash
# The mouse and pastes through a real terminal: SGR mouse reports on the
# notice, a pick-list, a field, the confirmation and help, on a centred and
# on a 24-row screen too; a bracketed paste of tens of KB into one field; a
# raw paste whose rest cannot answer the confirmation; the modes off again on
# every way out.
. "$(dirname "$0")/lib.sh"

# A press and its release at a 0-based screen cell, as xterm's SGR mode sends them.
click() {
    e2e_type $'\e'"[<0;$(($2 + 1));$(($1 + 1))M"$'\e'"[<0;$(($2 + 1));$(($1 + 1))m"
}
mouse_flags() {
    e2e_tmux display-message -p -t "$E2E_SESSION" '#{mouse_standard_flag}#{mouse_sgr_flag}'
}
paste() {  # FILE [raw]: -p brackets the paste when the program asked for it
    e2e_tmux load-buffer -b story "$1" || e2e_fail "load-buffer"
    if [ "${2:-}" = raw ]; then
        e2e_tmux paste-buffer -d -b story -t "$E2E_SESSION"
    else
        e2e_tmux paste-buffer -d -p -b story -t "$E2E_SESSION"
    fi
}

dir=$(e2e_tmpdir)

# Lines with F10's sequence in them, over 40 KB.
for i in $(seq 0 4000); do printf 'Y%05d\033[21~\n' "$i"; done >"$E2E_DIR/long.txt"
answer=$(for i in $(seq 0 10); do printf 'Y%05d[21~' "$i"; done | cut -c1-65)

e2e_start -d "$dir" "$(e2e_editor)"
e2e_wait_for "Press a key to continue ..."
e2e_expect_eq "mouse modes on" "$(mouse_flags)" 11
click 12 40
e2e_wait_for "Modem Initialization String:"

# The dial field: its list opens, and a click on an entry chooses it.
click 15 44
e2e_wait_for "│ Pulse  │"
click 18 43
e2e_wait_gone "│ Pulse  │"
e2e_wait_for "dialing system: Pulse"

# The answer text: the paste fills it and goes no further.
click 9 7
paste "$E2E_DIR/long.txt"
e2e_wait_for "$answer"
e2e_expect_eq "cursor after the paste" "$(e2e_cursor)" "9 71 1"
e2e_send F10
e2e_wait_for "Is this information correct?"
printf 'Y\nY\n' >"$E2E_DIR/yes.txt"
paste "$E2E_DIR/yes.txt"
click 20 10  # outside it: no; once it shows, the paste before it was read
e2e_wait_gone "Is this information correct?"
e2e_wait_for "Modem Initialization String:"
[ ! -e "$dir/qlconfig" ] || e2e_fail "a paste answered the confirmation"
e2e_send F10
e2e_wait_for "Is this information correct?"
click 4 76  # the Y
e2e_expect_status 0
e2e_stty_same
e2e_expect_eq "mouse modes after the end" "$(mouse_flags)" 00

e2e_file_with "answer-text=$answer" dialing=Pulse >"$E2E_DIR/expected"
cmp "$E2E_DIR/expected" "$dir/qlconfig" || e2e_fail "qlconfig differs: $(od -c "$dir/qlconfig" | head -20)"
cp "$dir/qlconfig" "$E2E_DIR/before"

# A paste the terminal does not mark: Enter after Enter completes the form,
# but what follows in the same burst is discarded with the typeahead.
yes Y | head -n 30000 >"$E2E_DIR/raw.txt"  # 60 KB, more than the terminal buffers
e2e_start -d "$dir" "$(e2e_editor R)"
e2e_wait_for "Modem Initialization String:"
read=$(e2e_bytes_read)
paste "$E2E_DIR/raw.txt" raw
e2e_wait_for "Is this information correct?"
# The whole paste read, and what it drew shown: the question is still there.
e2e_wait_read $((read + $(wc -c <"$E2E_DIR/raw.txt")))
e2e_drawn
e2e_screen | grep -qF "Is this information correct?" || e2e_fail "the raw paste answered the question"
cmp "$E2E_DIR/before" "$dir/qlconfig" || e2e_fail "the raw paste wrote qlconfig"
# A pause in the typing, counted from the last byte read: the burst ends only
# after 100 ms of quiet, and a key within it goes with the rest.
sleep 0.2
e2e_send n
e2e_wait_gone "Is this information correct?"
e2e_send Escape
e2e_expect_status 0
cmp "$E2E_DIR/before" "$dir/qlconfig" || e2e_fail "qlconfig changed"

# Help: the wheel turns the page, a click follows a cross-reference, a click
# outside closes it.
wheel_down() {
    e2e_type $'\e'"[<65;$(($2 + 1));$(($1 + 1))M"
}
cp "$QUENLOR_BUILD/CONFIG.HLP" "$dir/CONFIG.HLP" || e2e_fail "the build made no CONFIG.HLP"
e2e_start -d "$dir" "$(e2e_editor R)"
e2e_wait_for "Modem Initialization String:"
e2e_send F1
e2e_wait_for "MODEM INITIALIZATION STRING"
wheel_down 10 40
e2e_wait_for "COMMON MODEM COMMANDS"
at=$(e2e_screen | awk '{ i = index($0, "Initial rate"); if (i) { print NR - 1, i - 1; exit } }')
[ -n "$at" ] || e2e_fail "no cross-reference to Initial rate on the page"
click $at
e2e_wait_for "INITIAL RATE (BPS)"
click 0 0
e2e_wait_gone "[ Help ]"
e2e_send Escape
e2e_expect_status 0

# Centred on a larger terminal, and rows 1 to 24 on 24 rows: a click lands
# on the cell it points at.
e2e_start -s 120x40 -d "$dir" "$(e2e_editor R)"
e2e_wait_for "Modem Initialization String:"
click $((15 + 7)) $((42 + 20))  # the dial field
e2e_wait_for "│ Tone   │"
click $((17 + 7)) $((43 + 20))  # Tone
e2e_wait_for "dialing system: Tone"
# A click in the margin is outside the list too: Esc. With no pop-up it is
# nothing, and the form goes on.
click $((15 + 7)) $((42 + 20))
e2e_wait_for "│ Tone   │"
click 2 5
e2e_wait_gone "│ Tone   │"
click 39 119
click $((15 + 7)) $((42 + 20))
e2e_wait_for "│ Tone   │"
e2e_send Escape
e2e_wait_gone "│ Tone   │"
e2e_send Escape
e2e_expect_status 0
e2e_start -s 80x24 -d "$dir" "$(e2e_editor R)"
e2e_wait_for "Modem Initialization String:"
click $((15 - 1)) 42
e2e_wait_for "│ Tone   │"
click $((17 - 1)) 43
e2e_wait_for "dialing system: Tone"
e2e_send Escape
e2e_expect_status 0
cmp "$E2E_DIR/before" "$dir/qlconfig" || e2e_fail "qlconfig changed"

# Off by option and by the environment; and off again after a signal.
for how in "--no-mouse" "QUENLOR_MOUSE=0"; do
    if [ "$how" = --no-mouse ]; then
        e2e_start -d "$dir" "$(e2e_editor --no-mouse R)"
    else
        e2e_start -d "$dir" -e "$how" "$(e2e_editor R)"
    fi
    e2e_wait_for "Modem Initialization String:"
    e2e_expect_eq "mouse modes with $how" "$(mouse_flags)" 00
    e2e_send Escape
    e2e_expect_status 0
done
for sig in TERM:143 USR1:138; do
    e2e_start -d "$dir" "$(e2e_editor R)"
    e2e_wait_for "Modem Initialization String:"
    e2e_expect_eq "mouse modes on" "$(mouse_flags)" 11
    e2e_signal "${sig%:*}"
    e2e_expect_status "${sig#*:}"
    e2e_stty_same
    e2e_expect_eq "mouse modes after SIG${sig%:*}" "$(mouse_flags)" 00
done
cmp "$E2E_DIR/before" "$dir/qlconfig" || e2e_fail "qlconfig changed"
e2e_pass
