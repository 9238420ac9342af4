# Helpers for the operator stories: one whole task, run once for each
# terminal variant, checking text, colours, the cursor and the file.
#
# Source it at the top of a story:   . "$(dirname "$0")/operator_lib.sh"
# It sources lib.sh (see there for e2e_*).
#
#   op_each STORY                 runs the function STORY once per variant in
#                                 OP_VARIANTS, with OP_VARIANT set; the session
#                                 is stopped after each
#   op_start [-d DIR] ARG...      starts the editor with ARGs in the variant's
#                                 terminal (the S variant adds S as the second
#                                 argument, N standing in for a missing first)
#   op_start_from_shell [-d DIR] ARG...
#                                 the same, typed at the prompt "host$ " of an
#                                 interactive shell that then echoes
#                                 "status N" with the editor's exit status
#   op_host_dir                   prints a new directory holding CONFIG.HLP
#   op_write_config DIR NAME=VALUE...
#                                 writes DIR/qlconfig: e2e_file_with the settings
#   op_expect_file DIR NAME=VALUE...
#                                 fails unless DIR/qlconfig is exactly
#                                 e2e_file_with the settings
#   op_at ROW COL TEXT            waits until TEXT stands at ROW, COL (0-based)
#   op_find TEXT                  prints "ROW COL" of TEXT's first place
#   op_attr ROW COL COUNT ATTR [MONO]
#                                 waits until COUNT cells from ROW, COL show the
#                                 PC attribute ATTR as this variant's terminal
#                                 does (MONO: the attribute on a monochrome
#                                 screen, when it is not ATTR's mapping)
#   op_attr_at TEXT ATTR [MONO]   op_attr on the first place of TEXT
#   op_text ROW COL TEXT ATTR [MONO]
#                                 op_at, then op_attr over the length of TEXT
#   op_no_colours                 on the monochrome variant, fails if any cell
#                                 of the screen carries a colour
#   op_cursor ROW COL VISIBLE     waits until the cursor is there
#   op_confirm KEY                answers the confirmation with KEY once the
#                                 editor waits for the answer
#   op_snapshot NAME              the plain screen and the cursor must equal
#                                 those of the first variant at the same NAME
#
# Variants: the colour terminals xterm-256color and screen-256color, the
# eight-colour Linux console, a monochrome screen (NO_COLOR) and the S
# argument (cells written through at once).

. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
export LC_ALL=C.UTF-8  # character counts of the captured rows

: "${QUENLOR_BIN:?QUENLOR_BIN must name the editor}"
: "${QUENLOR_BUILD:?QUENLOR_BUILD must name the build directory}"
OP_VARIANTS=${OP_VARIANTS:-"xterm-256color screen-256color linux mono bios"}
OP_VARIANT=""
OP_FIRST=""
OP_SNAPSHOTS="$E2E_DIR/snapshots"
mkdir -p "$OP_SNAPSHOTS"

op_each() {
    local v
    for v in $OP_VARIANTS; do
        echo "== $1 on $v"
        OP_VARIANT=$v
        [ -n "$OP_FIRST" ] || OP_FIRST=$v
        "$1"
        e2e_stop
    done
}

# The variant's environment (OP_ENVS, e2e_start options) and the command line
# of the editor with ARGs (OP_COMMAND).
_op_command() {
    local args=("$@")
    case $OP_VARIANT in
        mono) OP_ENVS=(-e TERM=xterm-256color -e NO_COLOR=1) ;;
        bios)
            OP_ENVS=(-e TERM=xterm-256color)
            [ ${#args[@]} -gt 0 ] || args=(N)
            args=("${args[0]}" S)
            ;;
        *) OP_ENVS=(-e "TERM=$OP_VARIANT") ;;
    esac
    OP_COMMAND=$(e2e_editor "${args[@]}")
}

op_start() {
    local dir=$E2E_DIR
    [ "$1" != "-d" ] || { dir=$2; shift 2; }
    _op_command "$@"
    e2e_start -d "$dir" "${OP_ENVS[@]}" "$OP_COMMAND"
}

# The editor typed at an interactive shell's prompt "host$ ", so that what
# the terminal is like after the editor can be seen at the next prompt.
op_start_from_shell() {
    local dir=$E2E_DIR
    [ "$1" != "-d" ] || { dir=$2; shift 2; }
    _op_command "$@"
    e2e_start -d "$dir" "${OP_ENVS[@]}" -e 'PS1=host$ ' "bash --norc --noprofile -i 2>/dev/tty"
    e2e_wait_for 'host$'
    e2e_type "$OP_COMMAND; echo \"status \$?\""
    e2e_send Enter
}

op_host_dir() {
    local dir
    dir=$(e2e_tmpdir)
    cp "$QUENLOR_BUILD/CONFIG.HLP" "$dir/CONFIG.HLP" || e2e_fail "the build made no CONFIG.HLP"
    echo "$dir"
}

op_write_config() {
    local dir=$1
    shift
    e2e_file_with "$@" >"$dir/qlconfig"
}

op_expect_file() {
    local dir=$1
    shift
    [ -f "$dir/qlconfig" ] || e2e_fail "no qlconfig written"
    e2e_file_with "$@" >"$E2E_DIR/qlconfig.expected"
    if ! cmp -s "$E2E_DIR/qlconfig.expected" "$dir/qlconfig"; then
        diff <(od -c "$E2E_DIR/qlconfig.expected") <(od -c "$dir/qlconfig")
        e2e_fail "qlconfig differs from what was expected (diff of od -c above)"
    fi
}

# Polls CONDITION (a command) until it succeeds; fails with WHAT at the deadline.
_op_poll() {
    _e2e_poll 10 "$@"
}

_op_text_at() {
    local line
    line=$(e2e_row "$1")
    [ "${line:$2:${#3}}" = "$3" ]
}

op_at() {
    if [ -n "$E2E_BEFORE_SET" ]; then
        local l; l=$(sed -n "$(($1 + 1))p" <<<"$E2E_BEFORE")
        [ "${l:$2:${#3}}" != "$3" ] || _e2e_stale "for '$3' at $1 $2"
    fi
    _op_poll "never saw '$3' at row $1, column $2 ($OP_VARIANT)" _op_text_at "$@"
}

op_find() {
    local row=0 line
    while IFS= read -r line; do
        if [[ $line == *"$1"* ]]; then
            local before=${line%%"$1"*}
            echo "$row ${#before}"
            return 0
        fi
        row=$((row + 1))
    done < <(e2e_screen)
    e2e_fail "'$1' is not on the screen"
}

# The pane's cells as the terminal shows them, of every row or of ROW only:
# OP_STYLE[row * 1000 + column] is "FG BG FLAGS" (ANSI colour numbers, d for
# the default; flags b bold, r reverse, k blink, - none) and OP_CHAR the same
# cell's character. The capture carries its attributes over from one row to
# the next, so the rows above ROW are read for their escapes.
_op_parse() {  # [ROW]
    OP_STYLE=()
    OP_CHAR=()
    local only=${1:--1}
    local fg=d bg=d bold=0 rev=0 blink=0 row=0 line part params text p i col
    local -a parts codes
    while IFS= read -r line; do
        [ "$only" -ge 0 ] && [ $row -gt "$only" ] && break
        IFS=$'\e' read -r -a parts <<<"$line"
        col=0
        for i in "${!parts[@]}"; do
            part=${parts[i]}
            if [ "$i" -gt 0 ]; then
                [[ $part =~ ^\[([0-9\;]*)m(.*)$ ]] || continue
                params=${BASH_REMATCH[1]}
                text=${BASH_REMATCH[2]}
                IFS=';' read -r -a codes <<<"${params:-0}"
                for ((p = 0; p < ${#codes[@]}; p++)); do
                    local c=$((10#${codes[p]:-0}))
                    case $c in
                        0) fg=d bg=d bold=0 rev=0 blink=0 ;;
                        1) bold=1 ;;
                        22) bold=0 ;;
                        5) blink=1 ;;
                        25) blink=0 ;;
                        7) rev=1 ;;
                        27) rev=0 ;;
                        3[0-7]) fg=$((c - 30)) ;;
                        9[0-7]) fg=$((c - 90 + 8)) ;;
                        39) fg=d ;;
                        4[0-7]) bg=$((c - 40)) ;;
                        10[0-7]) bg=$((c - 100 + 8)) ;;
                        49) bg=d ;;
                        38 | 48)
                            local value=x
                            if [ "${codes[p + 1]}" = 5 ]; then
                                value=${codes[p + 2]}
                                p=$((p + 2))
                            elif [ "${codes[p + 1]}" = 2 ]; then
                                value=rgb
                                p=$((p + 4))
                            fi
                            if [ $c = 38 ]; then fg=$value; else bg=$value; fi
                            ;;
                    esac
                done
            else
                text=$part
            fi
            if [ "$only" -ge 0 ] && [ $row -ne "$only" ]; then
                continue
            fi
            local style="$fg $bg "
            [ $bold = 1 ] && style+=b
            [ $rev = 1 ] && style+=r
            [ $blink = 1 ] && style+=k
            [ $bold$rev$blink = 000 ] && style+=-
            for ((p = 0; p < ${#text}; p++)); do
                OP_STYLE[row * 1000 + col]=$style
                OP_CHAR[row * 1000 + col]=${text:p:1}
                col=$((col + 1))
            done
        done
        row=$((row + 1))
    done < <(if [ -n "${OP_SCREEN+set}" ]; then printf '%s\n' "$OP_SCREEN"; else e2e_screen_colours; fi)
}

_op_ansi=(0 4 2 6 1 5 3 7)

# What a PC attribute looks like on this variant's terminal, as _op_parse
# reports it.
op_style() {
    local a=$(($1)) mono=${2:-}
    local flags=""
    if [ "$OP_VARIANT" = mono ]; then
        if [ -n "$mono" ]; then
            a=$((mono))
        elif [ $((a & 0x70)) = 112 ]; then
            a=$((0x70 | (a & 0x80)))
        elif [ $((a & 0x70)) != 0 ]; then
            a=$((0x0F | (a & 0x80)))
        fi
        [ $((a & 0x08)) != 0 ] && flags+=b
        [ $((a & 0x70)) != 0 ] && flags+=r
        [ $((a & 0x80)) != 0 ] && flags+=k
        echo "d d ${flags:--}"
        return
    fi
    local fg=${_op_ansi[a & 7]} bg=${_op_ansi[(a >> 4) & 7]}
    if [ $((a & 0x08)) != 0 ]; then
        if [ "$OP_VARIANT" = linux ]; then flags+=b; else fg=$((fg + 8)); fi
    fi
    [ $((a & 0x80)) != 0 ] && flags+=k
    echo "$fg $bg ${flags:--}"
}

# A blank's foreground does not show, and a terminal may erase instead of
# writing blanks: for blanks only the background and the flags count.
_op_cells_are() {
    local row=$1 col=$2 count=$3 want=$4 i got
    _op_parse "$row"
    for ((i = col; i < col + count; i++)); do
        got=${OP_STYLE[row * 1000 + i]:-d d -}
        if [ "${OP_CHAR[row * 1000 + i]:- }" = " " ]; then
            [ "${got#* }" = "${want#* }" ] || return 1
        else
            [ "$got" = "$want" ] || return 1
        fi
    done
}

op_attr() {
    local want
    want=$(op_style "$4" "${5:-}")
    if [ -n "$E2E_BEFORE_SET" ] && OP_SCREEN=$E2E_BEFORE_COLOURS _op_cells_are "$1" "$2" "$3" "$want"; then
        _e2e_stale "for $4 at $1 $2"
    fi
    if ! _e2e_poll_until 10 _op_cells_are "$1" "$2" "$3" "$want"; then
        local i shown=""
        for ((i = $2; i < $2 + $3; i++)); do
            shown+="[${OP_CHAR[$1 * 1000 + i]:- }:${OP_STYLE[$1 * 1000 + i]:-d d -}]"
        done
        e2e_fail "row $1, columns $2+$3: wanted '$want' for $4 on $OP_VARIANT, got $shown"
    fi
}

op_attr_at() {
    local where
    where=$(op_find "$1")
    op_attr ${where% *} ${where#* } "${#1}" "$2" "${3:-}"
}

op_text() {
    op_at "$1" "$2" "$3"
    op_attr "$1" "$2" "${#3}" "$4" "${5:-}"
}

# On a monochrome screen no cell may carry a colour.
op_no_colours() {
    [ "$OP_VARIANT" = mono ] || return 0
    _op_parse
    local key
    for key in "${!OP_STYLE[@]}"; do
        case ${OP_STYLE[key]} in
            "d d "*) ;;
            *) e2e_fail "colour on a monochrome screen at row $((key / 1000)), column $((key % 1000)): ${OP_STYLE[key]}" ;;
        esac
    done
}

_op_cursor_is() {
    [ "$(e2e_cursor)" = "$1" ]
}

op_cursor() {
    if [ -n "$E2E_BEFORE_SET" ] && [ "$E2E_BEFORE_CURSOR" = "$1 $2 $3" ]; then _e2e_stale "for the cursor at $1 $2 $3"; fi
    _op_poll "cursor not at '$1 $2 $3' but at '$(e2e_cursor)' ($OP_VARIANT)" _op_cursor_is "$1 $2 $3"
}

# With S the prompt shows before the editor drops the keys typed ahead; the
# cursor reaches the proposed Y only when it waits for the answer.
op_confirm() {
    e2e_wait_for "Is this information correct?"
    op_cursor 4 76 1
    e2e_send "$1"
}

# The screen with all the program has written, and the cursor with it.
_op_settled() {
    e2e_drawn
    printf '%s\n' "$(e2e_screen)"$'\n'"cursor $(e2e_cursor)"
}

_op_settled_as() {
    diff -q "$1" <(_op_settled) >/dev/null
}

op_snapshot() {
    local file="$OP_SNAPSHOTS/$1"
    if [ "$OP_VARIANT" = "$OP_FIRST" ]; then
        _op_settled >"$file"
        return 0
    fi
    if ! _e2e_poll_until 10 _op_settled_as "$file"; then
        diff "$file" <(_op_settled)
        e2e_fail "screen '$1' on $OP_VARIANT differs from $OP_FIRST (diff above)"
    fi
}
