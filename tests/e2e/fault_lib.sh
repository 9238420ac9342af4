# Helpers of the fault stories, on top of lib.sh, which it sources.
#
# Source it at the top of a story:   . "$(dirname "$0")/fault_lib.sh"
#
#   fault_old_file DIR          e2e_old_file: the known old "qlconfig" in DIR
#   fault_new_file              prints the file the editor writes from it after
#                               "Q" is typed over the modem string's first letter
#   fault_to_confirmation       from the form: F10, up to the confirmation
#   fault_same_file DIR         fails unless DIR's qlconfig is the old file
#   fault_no_temporary DIR      fails if DIR holds more than qlconfig, its backup
#                               qlconfig.bak and CONFIG.HLP
#   fault_unprivileged          prints the command prefix that runs a program as
#                               FAULT_USER, empty when not root; returns 1
#                               when root cannot drop its rights
#   fault_command PREFIX ARGS   prints a command line for e2e_start that runs
#                               the editor with ARGS after PREFIX, with core
#                               dumps off, any "ulimit" given in FAULT_LIMIT,
#                               and its stderr on the pane, where the user
#                               reads it (a file would trip a size limit);
#                               PREFIX is words of a command line, the editor
#                               and ARGS are quoted
#   fault_help_head             prints the head of a CONFIG.HLP whose one
#                               category, 3 (the modem field), has its text
#                               start at byte 76, right after it
#   fault_editor_gone           fails if the editor's screen is still shown
#   fault_wait_screen FILE [S]  waits until the pane, colours included, is
#                               exactly FILE (made by e2e_screen_colours)
#   fault_shared_host           makes FAULT_HOST, a host directory that
#                               FAULT_USER's group may write, and FAULT_REAL,
#                               a directory of root's holding the old file
#   fault_swap DIR A B [C D]    starts, as FAULT_USER, a program that exchanges
#                               A with B (and C with D...) in DIR as fast as
#                               it goes, by renameat2(RENAME_EXCHANGE);
#                               FAULT_SWAPPER is its pid, killed when the
#                               story ends; no C compiler skips the story

. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

FAULT_USER=nobody

fault_old_file() {
    e2e_old_file "$1"
}

fault_new_file() {
    e2e_file_with "${E2E_OLD_SETTINGS[@]}" | e2e_with_line 1 QTZ
}

fault_to_confirmation() {
    e2e_wait_for "Modem Initialization String:"
    e2e_wait_for "Lock Port"
    e2e_send F10
    e2e_wait_for "Is this information correct?"
}

fault_same_file() {
    e2e_old_file_kept "$1"
}

fault_no_temporary() {
    local left
    # The lock file stays by design: it is made once and never removed.
    left=$(ls -A "$1" | grep -vxE 'qlconfig|qlconfig\.bak|qlconfig\.lock|CONFIG\.HLP')
    [ -z "$left" ] || e2e_fail "left behind in the directory: $left"
}

fault_unprivileged() {
    [ "$(id -u)" -eq 0 ] || return 0
    command -v setpriv >/dev/null 2>&1 || return 1
    local group
    group=$(id -gn "$FAULT_USER" 2>/dev/null) || return 1
    setpriv --reuid="$FAULT_USER" --regid="$group" --clear-groups true 2>/dev/null || return 1
    echo "setpriv --reuid=$FAULT_USER --regid=$group --clear-groups"
}

fault_command() {
    local prefix=$1
    shift
    # One command for e2e_start's exec: a shell that sets the limits, then
    # execs the editor, so that its pid stays the editor's.
    local script="ulimit -c 0; ${FAULT_LIMIT:+$FAULT_LIMIT; }exec ${prefix:+$prefix }\"\$0\" \"\$@\" 2>&1"
    printf 'sh -c %s %s' "$(e2e_quote "$script")" "$(e2e_editor "$@")"
}

fault_shared_host() {
    chmod 711 "$E2E_DIR"
    FAULT_HOST=$(e2e_tmpdir)
    FAULT_REAL=$(e2e_tmpdir)
    chgrp "$(id -gn "$FAULT_USER")" "$FAULT_HOST"
    chmod 0775 "$FAULT_HOST"
    fault_old_file "$FAULT_REAL"
}

fault_swap() {
    local dir=$1 marks
    shift
    cat >"$E2E_DIR/swap.c" <<'C'
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
int main(int argc, char** argv) {
    if (argc < 5 || argc % 2 == 0 || chdir(argv[1]) != 0) return 2;
    FILE* started = fopen(argv[2], "w");
    if (started == NULL) return 2;
    fclose(started);
    for (;;)
        for (int i = 3; i + 1 < argc; i += 2)
            renameat2(AT_FDCWD, argv[i], AT_FDCWD, argv[i + 1], RENAME_EXCHANGE);
}
C
    "${CC:-cc}" -O2 -o "$E2E_DIR/swap" "$E2E_DIR/swap.c" || e2e_skip "no C compiler for the swapper"
    chmod 755 "$E2E_DIR/swap"
    marks=$(e2e_tmpdir)
    chmod 0777 "$marks"
    # shellcheck disable=SC2046
    $(fault_unprivileged) "$E2E_DIR/swap" "$dir" "$marks/swapping" "$@" &
    FAULT_SWAPPER=$!
    trap 'kill "$FAULT_SWAPPER" 2>/dev/null; _e2e_cleanup' EXIT
    _e2e_poll 5 "the swapper did not start" test -e "$marks/swapping"
}

# The pane's lines that are not blank.
fault_shown_lines() {
    e2e_screen | grep -v '^ *$'
}

# The header, one 36-byte index entry (number, name, text offset 76), the
# terminator.
fault_help_head() {
    printf '*I\r\n'
    printf '\003\000Modem'
    head -c 25 /dev/zero
    printf 'L\000\000\000'
    head -c 32 /dev/zero
    printf '\377\377\377\377'
}

fault_editor_gone() {
    ! e2e_screen | grep -q "Quenlor Configuration" || e2e_fail "the editor's screen stayed after exit"
}

_fault_screen_is() {
    e2e_screen_colours | cmp -s - "$1"
}
fault_wait_screen() {
    _e2e_poll_until "${2:-10}" _fault_screen_is "$1" || {
        e2e_screen | diff <(sed 's/\x1b\[[0-9;]*m//g' "$1") - | head -20
        e2e_fail "the screen never became the one wanted"
    }
}
