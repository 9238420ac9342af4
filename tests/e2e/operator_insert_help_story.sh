#!/usr/bin/env bash
# Help in insert mode, on every terminal variant: after Ins, F1 and Esc in the
# modem string the cursor stands where it stood, visible and in the block
# shape, and what is typed next goes in before the text.
# tmux's own terminal type first: the one the fault was found on.
OP_VARIANTS=${OP_VARIANTS:-"tmux-256color xterm-256color screen-256color linux mono bios"}
. "$(dirname "$0")/operator_lib.sh"

# The visibility (?25h, ?25l) and shape (DECSCUSR) sequences in FILE, in order.
cursor_sequences() {  # FILE
    grep -aoE $'\e\\[(\\?([0-9]*;)*25[hl]|[0-9]* q)' "$1" | tr -d '\033'
}

# The last visibility sequence written shows the cursor.
shown_last() {  # FILE
    cursor_sequences "$1" | grep -E '25[hl]$' | tail -n 1 | grep -q 'h$'
}

# Where the terminal can set the shape (terminfo Ss), the last shape sent is
# the block (2).
block_last() {  # FILE
    case $OP_VARIANT in
        tmux-256color | xterm-256color | mono | bios) ;;
        *) return 0 ;;
    esac
    [ "$(cursor_sequences "$1" | grep ' q$' | tail -n 1)" = "[2 q" ]
}

cursor_hidden() {
    [ "$(e2e_cursor | cut -d' ' -f3)" = 0 ]
}

insert_help_story() {
    local dir out
    dir=$(op_host_dir)
    out="$(e2e_tmpdir)/output"
    op_write_config "$dir" modem-init=ATZ
    op_start -d "$dir" R
    e2e_wait_for "Modem Initialization String:"
    op_cursor 4 7 1
    e2e_record "$out"

    e2e_send IC F1
    e2e_wait_for "[ Help ]"
    e2e_wait_for "MODEM INITIALIZATION STRING"
    _e2e_poll 10 "the cursor shows over help" cursor_hidden
    e2e_send Escape
    e2e_wait_gone "[ Help ]"
    op_cursor 4 7 1
    _e2e_poll_until 10 shown_last "$out" ||
        e2e_fail "the cursor was never shown again: $(cursor_sequences "$out" | tr '\n' ' ')"
    block_last "$out" || e2e_fail "not the block shape: $(cursor_sequences "$out" | tr '\n' ' ')"

    e2e_type X
    op_at 4 7 "XATZ "
    op_cursor 4 8 1
    e2e_send Escape
    e2e_expect_status 0
    e2e_stty_same
    op_expect_file "$dir" modem-init=ATZ
}

op_each insert_help_story
e2e_pass
