#!/usr/bin/env bash
# A blind operator walks the form under yasr, a screen reader that speaks
# what it sees written, with --screen-reader on the Linux console's
# description: after every move the last thing spoken is the focus. The
# bar's new entry after the one it left, whichever way it moved; a field's
# label and text after the field left; the question after the form
# beneath; in C.UTF-8 and in C. yasr's speech goes to a stand-in
# synthesizer that logs what it is sent (yasr's Emacspeak server protocol:
# "q {text}" for each utterance).
. "$(dirname "$0")/lib.sh"
e2e_need yasr

dir=$(e2e_tmpdir)
e2e_old_file "$dir"  # ATZ, COM1 at 2400, Lock Port, Welcome, SESAME
cp "${QUENLOR_BUILD:?}/CONFIG.HLP" "$dir/CONFIG.HLP"

log="$E2E_DIR/speech.log"
: >"$log"
printf '#!/bin/sh\nexec cat >>%s\n' "$(e2e_quote "$log")" >"$E2E_DIR/synth"
chmod +x "$E2E_DIR/synth"
# Ctrl-A says the cursor's place ("c30l8"): the mark that ends each step.
cat >"$E2E_DIR/yasr.conf" <<EOF
[normalkeys]
0x1:say cursor
[options]
cursor tracking=full
synthesizer=emacspeak server
synthesizer port=|$E2E_DIR/synth
key echo=off
shell=/bin/sh
special=off
EOF
{
    echo "#!/bin/sh"
    echo "cd $(e2e_quote "$dir") || exit 1"
    echo "exec $(e2e_editor --screen-reader R)"
} >"$E2E_DIR/editor.sh"
chmod +x "$E2E_DIR/editor.sh"

marks=0
# The utterances of step N (between marks N-1 and N), blanks trimmed, the
# ones of blanks only left out.
_utterances() {
    awk -v n="$1" '
        /^q \{c[0-9]+l[0-9]+\}$/ { mark++; next }
        mark == n - 1 && /^q \{/ {
            text = substr($0, 4, length($0) - 4)
            gsub(/^ +| +$/, "", text)
            if (text != "") print text
        }' "$log"
}
_marked() {
    [ "$(grep -cE '^q \{c[0-9]+l[0-9]+\}$' "$log")" -ge "$marks" ]
}

# last_heard WANT...: once the step's screen is up, the mark; the step's
# last utterances must be the WANTs, in order (none: anything).
last_heard() {
    marks=$((marks + 1))
    e2e_send C-a
    _e2e_poll 30 "yasr never said where the cursor is" _marked
    local heard
    heard=$(_utterances "$marks")
    echo "heard: $(echo "$heard" | tr '\n' '|')"
    [ $# -gt 0 ] || return 0
    local want
    want=$(printf '%s\n' "$@")
    e2e_expect_eq "the last of step $marks" "$(echo "$heard" | tail -n $#)" "$want"
}

# walk LOCALE: the whole walk, the speech logged afresh.
walk() {
    : >"$log"
    marks=0
    e2e_start -d "$dir" -e TERM=linux -e "LC_ALL=$1" "yasr -C $(e2e_quote "$E2E_DIR/yasr.conf") $(e2e_quote "$E2E_DIR/editor.sh")"
    e2e_wait_for "Modem Initialization String:" 30
    e2e_wait_cursor "4 7 1"
    last_heard "Modem Initialization String:" "ATZ"

    # Help, then back: the form's words help uncovered come whole, the
    # field last.
    e2e_send F1
    e2e_wait_for "[ Help ]"
    last_heard
    e2e_send Escape
    e2e_wait_gone "[ Help ]"
    e2e_wait_cursor "4 7 1"
    last_heard "Modem Initialization String:" "ATZ"

    e2e_send Tab
    e2e_wait_cursor "7 29 1"
    last_heard "COM1:"
    e2e_send Down
    e2e_wait_cursor "8 29 1"
    last_heard "COM1:" "COM2:"
    e2e_send Up
    e2e_wait_cursor "7 29 1"
    last_heard "COM2:" "COM1:"
    e2e_send Up
    e2e_wait_cursor "10 29 1"
    last_heard "COM1:" "COM4:"
    e2e_send Down
    e2e_wait_cursor "7 29 1"
    last_heard "COM4:" "COM1:"

    # Esc keeps the value and goes on: the rate's list, the autobaud's, then
    # the answer text.
    e2e_send Escape
    e2e_wait_for "19200"
    last_heard "2400"
    e2e_send Escape
    e2e_wait_gone "19200"
    e2e_wait_cursor "10 48 1"
    last_heard "Lock Port"
    e2e_send Escape
    e2e_wait_cursor "9 7 1"
    last_heard "Text string Quenlor sends to caller when answering call:" "Welcome"
    e2e_send Tab
    e2e_wait_cursor "10 24 1"
    last_heard "Welcome" "System Password:"
    e2e_send F10
    e2e_wait_for "Is this information correct?"
    e2e_wait_cursor "4 76 1"
    last_heard "Is this information correct?" "Y"

    e2e_send n
    e2e_wait_gone "Is this information correct?"
    e2e_wait_cursor "4 7 1"
    e2e_send Escape
    e2e_wait_exit 30  # yasr ends after the editor
    e2e_old_file_kept "$dir"
    e2e_stop
}

walk C.UTF-8
walk C
e2e_pass
