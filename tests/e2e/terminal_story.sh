#!/usr/bin/env bash
# The toolkit on a real terminal: the demo program in tmux, from start to
# exit, and every way it can give the terminal back.
. "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8  # character counts of the captured rows

demo="${QUENLOR_BUILD:?QUENLOR_BUILD must name the build directory}/quenlor-toolkit-demo"
[ -x "$demo" ] || e2e_fail "no demo program at $demo"

esc=$'\e'
has_escape() {  # has_escape PATTERN: the coloured capture holds ESC [ PATTERN
    e2e_screen_colours | grep -qE "$esc\\[$1"
}

echo "== a window, keys, a menu and a prompt; the terminal as it was after"
e2e_start "$(e2e_quote "$demo")"
e2e_wait_for "Press Enter for the menu"
[[ "$(e2e_row 2)" == *"┌───"*" Toolkit demo "*"───┐"* ]] || e2e_fail "window's top border"
[[ "$(e2e_row 20)" == *"└── Enter: menu   Esc: leave ───"* ]] || e2e_fail "window's bottom border"
has_escape '(0;)?93m' || e2e_fail "border not bright yellow"  # 0x1E on a 16-colour terminal
has_escape '(0;)?44m' || e2e_fail "window not on blue"
e2e_expect_eq "cursor while hidden" "$(e2e_cursor | cut -d' ' -f3)" 0

# Shrunk, it shows what fits; grown back, all of it again.
e2e_resize 60x20
e2e_wait_gone "Esc: leave"
e2e_resize 80x25
e2e_wait_for "Esc: leave ───"
[[ "$(e2e_row 2)" == *"───┐" ]] || e2e_fail "right part not redrawn after growing back"

e2e_send Enter
e2e_wait_for "╔══════"
e2e_send Enter  # Key names
e2e_wait_for "Esc ends"
e2e_send F1 C-Left Home BSpace Enter C-c C-z F10 BTab
e2e_type "a."
e2e_wait_for "Key: '.'"
screen=$(e2e_screen)
for name in F1 Ctrl-Left Home Backspace Enter Ctrl-C Ctrl-Z F10 Shift-Tab "'a'"; do
    grep -qF "Key: $name " <<<"$screen" || e2e_fail "key not read as $name"
done
e2e_send Escape
e2e_wait_for "Key names"
e2e_send Down Down Enter  # Quit
e2e_wait_for "Leave the demo? (Y/N)"
row=$(e2e_screen | grep -n "(Y/N)" | cut -d: -f1)
line=$(e2e_row $((row - 1)))
prefix=${line%%"(Y/N)"*}
e2e_expect_eq "cursor after the prompt" "$(e2e_cursor)" "$((row - 1)) $((${#prefix} + 6)) 1"
e2e_type y
e2e_expect_status 0
e2e_stty_same
e2e_screen | grep -q "Toolkit demo" && e2e_fail "the demo's screen stayed after exit"
e2e_stop

echo "== no colours, no UTF-8: attributes and line drawing that still read"
e2e_start -e NO_COLOR=1 -e LC_ALL=C "$(e2e_quote "$demo")"
e2e_wait_for "Press Enter for the menu"
# tmux shows the alternate character set's lines by their letters.
[[ "$(e2e_row 2)" == *"lqqq"*" Toolkit demo "*"qqqk"* ]] || e2e_fail "no line drawing without UTF-8"
has_escape '(0;)?(3[0-7]|4[0-7]|9[0-7])m' && e2e_fail "colours on a monochrome screen"
e2e_send Enter
e2e_wait_for "Key names"
has_escape '(0;)?7m' || e2e_fail "menu bar not in reverse"
e2e_send Escape
e2e_expect_status 0
e2e_stty_same
e2e_stop

echo "== eight colours: a bright foreground is its base colour in bold"
e2e_start -e TERM=screen "$(e2e_quote "$demo")"
e2e_wait_for "Press Enter for the menu"
has_escape "1m$esc\\[33m$esc\\[44m" || e2e_fail "border not bold yellow on blue"
has_escape '9[0-7]m' && e2e_fail "bright colours on an eight-colour terminal"
e2e_send Escape
e2e_expect_status 0
e2e_stop

echo "== a terminal too small, or no terminal at all"
e2e_start -s 60x20 "$(e2e_quote "$demo")"
e2e_wait_for "Esc quits"
e2e_send Escape
e2e_expect_status 1
[[ "$(e2e_stderr)" == *"60x20"*"80x24"* ]] || e2e_fail "size message: $(e2e_stderr)"
[ "$(e2e_stderr | wc -l)" -eq 1 ] || e2e_fail "more than one line on stderr"
[ -z "$(e2e_screen | tr -d ' \n')" ] || e2e_fail "the waiting screen stayed"
e2e_stty_same
e2e_stop
for redirect in "</dev/null" ">/dev/null"; do
    e2e_start "$(e2e_quote "$demo") $redirect"
    e2e_expect_status 1
    [[ "$(e2e_stderr)" == *"is not a terminal"* ]] || e2e_fail "$redirect: $(e2e_stderr)"
    e2e_stty_same
    e2e_stop
done
e2e_start -e TERM=dumb "$(e2e_quote "$demo")"
e2e_expect_status 1
[[ "$(e2e_stderr)" == *"'dumb' cannot place the cursor"* ]] || e2e_fail "TERM=dumb: $(e2e_stderr)"
e2e_stop
# The message echoes TERM, but never a control byte of it.
e2e_start -e TERM=$'no\e[2Jsuch' "$(e2e_quote "$demo")"
e2e_expect_status 1
[[ "$(e2e_stderr)" == *"type 'no\\x1B[2Jsuch' (TERM)"* ]] || e2e_fail "TERM with ESC: $(e2e_stderr | od -c | head -3)"
e2e_stop

echo "== signals that end it give the terminal back first"
for sig in TERM:143 HUP:129 QUIT:131; do
    e2e_start "$(e2e_quote "$demo")"
    e2e_wait_for "Press Enter for the menu"
    e2e_signal "${sig%:*}"
    e2e_expect_status "${sig#*:}"
    e2e_stty_same
    e2e_screen | grep -q "Toolkit demo" && e2e_fail "SIG${sig%:*}: the demo's screen stayed"
    e2e_stop
done

echo "== suspended from outside, it leaves the terminal; continued, it redraws"
e2e_start -e PS1='story$ ' "bash --norc --noprofile -i 2>/dev/tty"
e2e_wait_for 'story$'
e2e_type "$demo"
e2e_send Enter
e2e_wait_for "Press Enter for the menu"
kill -TSTP "$(e2e_child_pid)" || e2e_fail "no demo under the shell"
e2e_wait_for "Stopped"
e2e_screen | grep -q "Toolkit demo" && e2e_fail "the demo's screen stayed while stopped"
e2e_type "fg"
e2e_send Enter
e2e_wait_for "Press Enter for the menu"
e2e_send Enter
e2e_wait_for "Key names"
e2e_send Enter
e2e_wait_for "Esc ends"
e2e_send C-c  # still a key: raw mode is back
e2e_wait_for "Key: Ctrl-C"
e2e_send Escape
e2e_wait_for "Key names"
e2e_send Escape
e2e_wait_for "story$ fg"
e2e_stop

e2e_pass
