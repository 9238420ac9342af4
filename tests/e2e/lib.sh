# Shared helpers for the end-to-end stories: the real program in a private
# tmux server, keys in through send-keys, the screen out through capture-pane.
#
# Source it at the top of a story:   . "$(dirname "$0")/lib.sh"
# Sourcing it again does nothing. Sourcing skips the story (e2e_skip) when
# tmux is missing, makes E2E_DIR (a fresh private directory, removed at
# exit) and arranges for the tmux server to be killed at exit whatever
# happens.
#
#   e2e_skip REASON               prints SKIP and REASON and exits 77, which
#                                 ctest reports as skipped, never as passed
#   e2e_need COMMAND...           e2e_skip unless every COMMAND is installed
#   e2e_quote WORD...             prints the WORDs quoted for a POSIX shell,
#                                 blank-separated: the one way a story puts a
#                                 path or an argument into a command line
#   e2e_editor ARG...             prints the command line that runs the
#                                 editor (QUENLOR_BIN) with ARGs, quoted
#   e2e_file_with NAME=VALUE...   prints the "qlconfig" of a new configuration
#                                 with these settings, as --set writes it
#   e2e_with_line N TEXT          prints standard input with its line N
#                                 replaced by TEXT (lines ended by CR LF)
#   e2e_old_file DIR              writes the known old "qlconfig" (COM1 at
#                                 2400, locked, Long Ring 3, pulse, true ring
#                                 Yes) into DIR; a copy stays in
#                                 $E2E_DIR/qlconfig.old
#   e2e_old_file_kept DIR         fails unless DIR/qlconfig is still that file
#   e2e_default_password          prints the password a new configuration
#                                 proposes: the build's setting
#   e2e_tmpdir                    prints a new empty directory inside E2E_DIR
#   e2e_start [options] COMMAND   starts COMMAND in a new tmux session
#       -s COLSxROWS    size of the pane (default 80x25)
#       -d DIR          working directory (default E2E_DIR)
#       -e NAME=VALUE   environment for the command; repeatable. The command
#                       runs with LC_ALL=C.UTF-8 and TERM=tmux-256color and
#                       without NO_COLOR unless given here.
#     COMMAND is one simple shell command (program, arguments, redirections,
#     e.g. "$(e2e_editor R) </dev/null"); it is exec'd, so e2e_signal reaches
#     the program itself. `stty -a` of the pane is saved before it starts and
#     after it ends, and the pane stays after exit so its status can be read.
#     Only one session at a time: call e2e_stop before starting another.
#     Its stderr goes to a file (e2e_stderr); an interactive shell that must
#     show its prompt takes "2>/dev/tty".
#   e2e_send KEY...               tmux key names: Enter Escape F1 Up C-u BSpace.
#                                 Send Escape alone and wait for what it does
#                                 before the next key: a key within 25 ms of
#                                 it makes an Alt sequence, which is ignored
#   e2e_type TEXT                 TEXT literally, one key per character
#   e2e_tmux ARGS...              any tmux command on the story's server
#                                 (load-buffer, paste-buffer, display-message)
#   e2e_wait_for TEXT [SECONDS]   waits until the pane shows TEXT (fixed
#                                 string, default 10 s); fails the story with
#                                 the screen printed if it never does
#   e2e_wait_gone TEXT [SECONDS]  waits until TEXT is no longer shown
#   e2e_wait_until WHAT COMMAND...
#                                 waits (10 s at most) until COMMAND succeeds,
#                                 a check of the change a step makes (the new
#                                 frame); fails the story with WHAT if never,
#                                 and with $E2E_WHY when COMMAND set it
#   e2e_drawn                     waits until the pane shows all the program
#                                 has written so far; every wait above ends
#                                 with it, so rows read after a wait are of
#                                 the frame that the wait saw begin
#   e2e_screen                    prints the pane as plain text
#   e2e_screen_colours            prints the pane with its escape sequences (-e)
#   e2e_row N                     prints row N (0-based) of the pane
#   e2e_cursor                    prints "ROW COLUMN VISIBLE" of the pane's
#                                 cursor (0-based; VISIBLE 1 or 0)
#   e2e_wait_cursor "ROW COLUMN VISIBLE" [SECONDS]
#                                 waits until e2e_cursor prints that
#   e2e_record FILE               from now on, appends every byte the program
#                                 writes to the terminal to FILE (the cursor's
#                                 shape, which tmux does not report)
#   e2e_resize COLSxROWS          resizes the pane (the program gets SIGWINCH)
#   e2e_pid                       prints the program's process id
#   e2e_bytes_read                prints how many bytes the program has read
#                                 so far, its terminal included (rchar)
#   e2e_wait_read COUNT [SECONDS] waits until the program has read COUNT bytes
#                                 in all: the barrier for keys that show
#                                 nothing, such as those the waiting screen
#                                 drops, in place of a sleep
#   e2e_signal SIG                sends SIG (TERM, HUP, ...) to the program
#   e2e_child_pid                 prints the pid of the program's first child
#                                 (a job started from a shell in the pane)
#   e2e_wait_exit [SECONDS]       waits for the program to end and sets
#                                 E2E_STATUS to its exit status (128+n after
#                                 signal n); fails the story if it never ends
#   e2e_expect_status N           e2e_wait_exit, then fails unless it is N
#   e2e_stderr                    prints what the program wrote on stderr
#   e2e_stty_same                 fails unless `stty -a` after equals before
#                                 (the pane size left out)
#   e2e_stop                      ends the session and its server
#   e2e_fail MESSAGE              prints MESSAGE and the screen, exits 1
#   e2e_expect_eq WHAT GOT WANT   e2e_fail unless GOT equals WANT
#   e2e_pass                      prints PASS and exits 0
#
# Polls use short sleeps between looks, always against a deadline: the pass
# condition is what the pane shows, never the time waited. A deadline only
# ends a story that would never pass; given for an idle machine, each is
# E2E_PATIENCE (3) times as long, for one whose every core is busy.

[ -z "${E2E_LIB_SOURCED:-}" ] || return 0
E2E_LIB_SOURCED=1

e2e_skip() {
    echo "SKIP: ${0##*/}: $1"
    exit 77
}

e2e_need() {
    local c
    for c in "$@"; do
        command -v "$c" >/dev/null 2>&1 || e2e_skip "$c is not installed"
    done
}

e2e_need tmux

E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/quenlor-e2e.XXXXXX") || exit 1
# A private server: its socket lives in E2E_DIR and goes with it (a socket
# path has room for about 100 bytes, so a long TMPDIR gives way to /tmp).
if [ ${#E2E_DIR} -gt 80 ]; then
    rmdir "$E2E_DIR"
    E2E_DIR=$(mktemp -d /tmp/quenlor-e2e.XXXXXX) || exit 1
fi
# Each session gets a socket of its own: a new server on the socket of one
# just killed can meet it still exiting ("server exited unexpectedly").
E2E_SOCKET="$E2E_DIR/tmux.0.sock"
E2E_SESSION=story
E2E_RUN=""   # directory of the current session's bookkeeping files
E2E_COUNT=0
E2E_MARK=0
E2E_PATIENCE=${E2E_PATIENCE:-3}
E2E_BEFORE_SET="" E2E_BEFORE="" E2E_BEFORE_CURSOR="" E2E_BEFORE_COLOURS=""
# Read when the server starts, so the pane stays even if the program dies at once.
cat >"$E2E_DIR/tmux.conf" <<'EOF'
set-option -g remain-on-exit on
set-option -g remain-on-exit-format ""
set-option -g default-terminal tmux-256color
EOF

_e2e_tmux() {
    LC_ALL=C.UTF-8 tmux -u -S "$E2E_SOCKET" -f "$E2E_DIR/tmux.conf" "$@"
}

_e2e_cleanup() {
    _e2e_tmux kill-server >/dev/null 2>&1
    rm -rf "$E2E_DIR"
}
trap _e2e_cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

e2e_tmpdir() {
    mktemp -d "$E2E_DIR/dir.XXXXXX"
}

e2e_quote() {
    local word sep=""
    for word in "$@"; do
        printf "%s'%s'" "$sep" "${word//\'/\'\\\'\'}"
        sep=" "
    done
}
# The name the helpers below have always used.
_e2e_quote() {
    e2e_quote "$@"
}

e2e_editor() {
    e2e_quote "${QUENLOR_BIN:?QUENLOR_BIN must name the editor}" "$@"
}

e2e_file_with() {
    local scratch
    scratch=$(mktemp -d "$E2E_DIR/file.XXXXXX") || e2e_fail "no scratch directory"
    # Without settings: the new configuration's own port, which changes nothing.
    [ $# -gt 0 ] || set -- port=COM1
    "${QUENLOR_BIN:?QUENLOR_BIN must name the editor}" -C "$scratch" --set "$@" >/dev/null 2>&1 ||
        e2e_fail "--set refused the fixture's settings: $*"
    cat "$scratch/qlconfig"
    rm -rf "$scratch"
}

e2e_with_line() {
    E2E_LINE=$2 awk -v n="$1" 'BEGIN { ORS = "" } NR == n { print ENVIRON["E2E_LINE"] "\r\n"; next } { print $0 "\n" }'
}

# The settings of the known old file.
E2E_OLD_SETTINGS=(modem-init=ATZ rate=2400 "autobaud=Lock Port" answer-text=Welcome
    password=SESAME "ring-method=Long Ring" ring-count=3 dialing=Pulse true-ring=Yes)

e2e_old_file() {
    e2e_file_with "${E2E_OLD_SETTINGS[@]}" >"$1/qlconfig"
    cp "$1/qlconfig" "$E2E_DIR/qlconfig.old"
}

e2e_old_file_kept() {
    cmp -s "$E2E_DIR/qlconfig.old" "$1/qlconfig" ||
        e2e_fail "qlconfig changed: $(od -c "$1/qlconfig" 2>&1 | head -5)"
}

# The tests pass the build's setting; by hand, the build's cache says it.
e2e_default_password() {
    local password=${QUENLOR_DEFAULT_PASSWORD:-}
    if [ -z "$password" ] && [ -n "${QUENLOR_BUILD:-}" ]; then
        password=$(sed -n 's/^QUENLOR_DEFAULT_PASSWORD:STRING=//p' "$QUENLOR_BUILD/CMakeCache.txt" 2>/dev/null)
    fi
    echo "${password:-HOST}"
}

e2e_start() {
    local size=80x25 dir=$E2E_DIR envs=() opt
    OPTIND=1
    while getopts "s:d:e:" opt; do
        case $opt in
            s) size=$OPTARG ;;
            d) dir=$OPTARG ;;
            e) envs+=("$OPTARG") ;;
            *) e2e_fail "e2e_start: unknown option" ;;
        esac
    done
    shift $((OPTIND - 1))
    [ $# -eq 1 ] || e2e_fail "e2e_start: give the command as one string"
    local command=$1

    E2E_COUNT=$((E2E_COUNT + 1))
    E2E_RUN="$E2E_DIR/run.$E2E_COUNT"
    mkdir -p "$E2E_RUN"
    {
        echo "cd $(e2e_quote "$dir") || exit 126"
        echo "unset NO_COLOR"
        echo "export LC_ALL=C.UTF-8 TERM=tmux-256color"
        local e
        for e in "${envs[@]}"; do
            echo "export ${e%%=*}=$(e2e_quote "${e#*=}")"
        done
        # tmux applies the new pane size a moment after the command starts.
        echo "i=0; while [ \"\$(stty size 2>/dev/null)\" != '${size#*x} ${size%x*}' ] && [ \$i -lt 500 ]; do sleep 0.01; i=\$((i + 1)); done"
        echo "stty -a >$(e2e_quote "$E2E_RUN/stty.before") 2>&1"
        echo "sh $(e2e_quote "$E2E_RUN/child.sh") 2>$(e2e_quote "$E2E_RUN/stderr")"
        echo "status=\$?"
        echo "stty -a >$(e2e_quote "$E2E_RUN/stty.after") 2>&1"
        echo "echo \$status >$(e2e_quote "$E2E_RUN/status")"
        echo "exit \$status"
    } >"$E2E_RUN/run.sh"
    {
        echo "echo \$\$ >$(e2e_quote "$E2E_RUN/pid")"
        echo "exec $command"
    } >"$E2E_RUN/child.sh"

    local cols=${size%x*} rows=${size#*x}
    _e2e_tmux kill-server >/dev/null 2>&1
    E2E_SOCKET="$E2E_DIR/tmux.$E2E_COUNT.sock"
    # The session starts on a placeholder so that its status line can go and
    # its size be fixed before the program sees the terminal.
    _e2e_tmux new-session -d -s "$E2E_SESSION" -x "$cols" -y "$rows" "sleep 600" \; \
        set-option -t "$E2E_SESSION" status off \; \
        set-option -w -t "$E2E_SESSION" window-size manual \; \
        resize-window -t "$E2E_SESSION" -x "$cols" -y "$rows" \; \
        respawn-pane -k -t "$E2E_SESSION" "sh $(e2e_quote "$E2E_RUN/run.sh")" \
        || e2e_fail "e2e_start: tmux would not start"
    _e2e_poll 10 "e2e_start: the command never started" _e2e_started
    _e2e_waited
    E2E_BEFORE_SET=1 E2E_BEFORE="" E2E_BEFORE_CURSOR="" E2E_BEFORE_COLOURS=""
}

_e2e_started() {
    [ -s "$E2E_RUN/pid" ] || [ -s "$E2E_RUN/status" ]
}

# The screen and cursor before the first step since the last wait: a wait
# for what they already showed could end before the step took effect, and
# fails the story at once.
_e2e_step() {
    [ -z "$E2E_BEFORE_SET" ] || return 0
    local lines rows
    # One look: the size and cursor, the plain rows, the rows with colours.
    mapfile -t lines < <(_e2e_tmux display-message -p -t "$E2E_SESSION" \
        '#{pane_height} #{cursor_y} #{cursor_x} #{cursor_flag}' \; \
        capture-pane -p -t "$E2E_SESSION" \; capture-pane -p -e -t "$E2E_SESSION" 2>/dev/null)
    rows=${lines[0]%% *}
    E2E_BEFORE_CURSOR=${lines[0]#* }
    E2E_BEFORE=$(printf '%s\n' "${lines[@]:1:rows}")
    E2E_BEFORE_COLOURS=$(printf '%s\n' "${lines[@]:rows+1}")
    E2E_BEFORE_SET=1
}
_e2e_stale() {
    e2e_fail "line ${BASH_LINENO[1]} waits $1, as the screen was before the step: wait for what the step changes"
}
_e2e_waited() {
    E2E_BEFORE_SET=""
}

e2e_send() {
    _e2e_step
    _e2e_tmux send-keys -t "$E2E_SESSION" "$@"
}

e2e_tmux() {
    _e2e_step
    _e2e_tmux "$@"
}

e2e_type() {
    _e2e_step
    _e2e_tmux send-keys -t "$E2E_SESSION" -l -- "$1"
}

e2e_screen() {
    _e2e_tmux capture-pane -p -t "$E2E_SESSION" 2>/dev/null
}

e2e_screen_colours() {
    _e2e_tmux capture-pane -p -e -t "$E2E_SESSION" 2>/dev/null
}

e2e_row() {
    e2e_screen | sed -n "$(($1 + 1))p"
}

_e2e_shows() {
    e2e_screen | grep -qF -- "$1"
}
_e2e_hides() {
    ! _e2e_shows "$1"
}

# Polls CONDITION (a command) until it succeeds, for SECONDS at the most;
# returns 1 when it never does, for a caller that says more than one line.
# Once it holds, the pane shows all the program had written by then, so that
# what a story reads next is of the same frame.
_e2e_poll_until() {
    local deadline=$((SECONDS + $1 * E2E_PATIENCE))
    shift
    _e2e_waited
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.05
    done
    e2e_drawn
}

_e2e_title_is() {
    [ "$(_e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_title}' 2>/dev/null)" = "$1" ]
}

# A title set through the pane's terminal reaches tmux after every byte
# written before it (a write is not interleaved with another), and tmux
# takes its input in order: once the pane has the title, it shows them all.
e2e_drawn() {
    [ -n "$E2E_RUN" ] || return 0
    local alive tty
    read -r alive tty < <(_e2e_tmux display-message -p -t "$E2E_SESSION" \
        '#{?pane_dead,0,1} #{pane_tty}' 2>/dev/null)
    [ "$alive" = 1 ] && [ -n "$tty" ] || return 0
    E2E_MARK=$((E2E_MARK + 1))
    local mark="e2e-$$-$E2E_MARK"
    printf '\033]2;%s\033\\' "$mark" 2>/dev/null >"$tty" || return 0
    local deadline=$((SECONDS + 10 * E2E_PATIENCE))
    until _e2e_title_is "$mark"; do
        # A pane that died meanwhile takes no more titles.
        [ $SECONDS -lt $deadline ] || return 0
        sleep 0.01
    done
}

# The same, failing the story with WHAT.
_e2e_poll() {
    local seconds=$1 what=$2
    shift 2
    _e2e_poll_until "$seconds" "$@" || e2e_fail "$what"
}

e2e_wait_for() {
    if [ -n "$E2E_BEFORE_SET" ] && grep -qF -- "$1" <<<"$E2E_BEFORE"; then _e2e_stale "for '$1'"; fi
    _e2e_waited
    _e2e_poll "${2:-10}" "never saw: $1" _e2e_shows "$1"
}

e2e_wait_gone() {
    if [ -n "$E2E_BEFORE_SET" ] && ! grep -qF -- "$1" <<<"$E2E_BEFORE"; then _e2e_stale "for '$1' to go"; fi
    _e2e_waited
    _e2e_poll "${2:-10}" "still shown: $1" _e2e_hides "$1"
}

e2e_wait_until() {
    local what=$1
    shift
    _e2e_waited
    E2E_WHY=""
    _e2e_poll_until 10 "$@" || e2e_fail "$what${E2E_WHY:+: $E2E_WHY}"
}

e2e_cursor() {
    _e2e_tmux display-message -p -t "$E2E_SESSION" '#{cursor_y} #{cursor_x} #{cursor_flag}'
}

_e2e_cursor_is() {
    [ "$(e2e_cursor)" = "$1" ]
}
e2e_wait_cursor() {
    if [ -n "$E2E_BEFORE_SET" ] && [ "$E2E_BEFORE_CURSOR" = "$1" ]; then _e2e_stale "for the cursor at $1"; fi
    _e2e_waited
    _e2e_poll "${2:-10}" "the cursor never reached $1" _e2e_cursor_is "$1"
}

e2e_record() {
    : >"$1"
    _e2e_tmux pipe-pane -O -t "$E2E_SESSION" "cat >>$(e2e_quote "$1")"
}

e2e_resize() {
    _e2e_step
    _e2e_tmux resize-window -t "$E2E_SESSION" -x "${1%x*}" -y "${1#*x}"
}

e2e_pid() {
    cat "$E2E_RUN/pid"
}

e2e_bytes_read() {
    sed -n 's/^rchar: //p' "/proc/$(e2e_pid)/io"
}

_e2e_has_read() {
    [ "$(e2e_bytes_read)" -ge "$1" ]
}
e2e_wait_read() {
    _e2e_poll "${2:-10}" "the program never read its input: $(e2e_bytes_read) of $1 bytes" \
        _e2e_has_read "$1"
}

e2e_signal() {
    _e2e_step
    kill -s "$1" "$(e2e_pid)" || e2e_fail "could not send $1"
}

e2e_child_pid() {
    local parent stat
    parent=$(e2e_pid)
    for stat in /proc/[0-9]*/stat; do
        # Field 4 is the parent; the name in field 2 may hold spaces.
        local rest
        rest=$(cat "$stat" 2>/dev/null) || continue
        rest=${rest##*) }
        set -- $rest
        if [ "$2" = "$parent" ]; then
            stat=${stat#/proc/}
            echo "${stat%/stat}"
            return 0
        fi
    done
    return 1
}

e2e_wait_exit() {
    _e2e_poll "${1:-10}" "the program did not end" test -s "$E2E_RUN/status"
    E2E_STATUS=$(cat "$E2E_RUN/status")
}

e2e_expect_status() {
    e2e_wait_exit
    e2e_expect_eq "exit status" "$E2E_STATUS" "$1"
}

e2e_stderr() {
    cat "$E2E_RUN/stderr" 2>/dev/null
}

# The pane size is no terminal mode: a story may resize on purpose.
_e2e_stty_modes() {
    sed -e 's/rows [0-9]*;//' -e 's/columns [0-9]*;//' "$1"
}

e2e_stty_same() {
    [ -s "$E2E_RUN/stty.after" ] || e2e_fail "no stty -a after the program (did it end?)"
    if ! diff <(_e2e_stty_modes "$E2E_RUN/stty.before") \
              <(_e2e_stty_modes "$E2E_RUN/stty.after") >"$E2E_RUN/stty.diff"; then
        cat "$E2E_RUN/stty.diff"
        e2e_fail "the terminal modes were not restored"
    fi
}

e2e_stop() {
    _e2e_tmux kill-server >/dev/null 2>&1
}

e2e_fail() {
    echo "FAIL: $1"
    if [ -n "$E2E_RUN" ]; then
        echo "--- screen ---"
        e2e_screen
        echo "--- stderr ---"
        e2e_stderr
        echo "--------------"
    fi
    exit 1
}

e2e_expect_eq() {
    [ "$2" = "$3" ] || e2e_fail "$1: got '$2', wanted '$3'"
}

e2e_pass() {
    echo "PASS: $(basename "$0")"
    exit 0
}
