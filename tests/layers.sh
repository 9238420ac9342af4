#!/usr/bin/env bash
# The layers of ARCHITECTURE.md, held: every #include of a library's files
# names its own folder or one of the folders it may use, never one above it;
# a layer's internal.h stays with it, the headless backend stays out of the
# program, and curses is the terminfo reader's alone. Prints each include
# that breaks a rule with its file and line, and fails on any.
set -u
cd "${QUENLOR_SOURCE:-$(dirname "$0")/..}" || exit 1

# What each folder may include besides itself: the table of ARCHITECTURE.md.
declare -A uses=(
    [base]=""
    [toolkit]="base"
    [help]="toolkit base"
    [form]="help toolkit base"
    [config]="base"
    [editor]="form help config toolkit base"
    [tools]="editor form help config toolkit base"
)

broken=0
say() {
    echo "$1:$2: $3"
    broken=1
}

for layer in "${!uses[@]}"; do
    for file in "$layer"/*.cpp "$layer"/*.h; do
        [ -e "$file" ] || continue
        while IFS=: read -r line text; do
            [[ $text =~ include[[:space:]]*[\<\"]([^\>\"]*) ]] || continue
            name=${BASH_REMATCH[1]}
            case $text in
                *'<curses.h>'* | *'<term.h>'* | *'<ncurses'*)
                    [ "$file" = toolkit/terminfo.cpp ] ||
                        say "$file" "$line" "$name: only toolkit/terminfo.cpp includes curses"
                    continue
                    ;;
                *'<'*) continue ;;  # the C and C++ libraries
            esac
            # "keys.h" beside the file is the file's own layer.
            [[ $name == */* ]] || name="$layer/$name"
            folder=${name%%/*}
            if [ "$folder" != "$layer" ] && [[ " ${uses[$layer]} " != *" $folder "* ]]; then
                say "$file" "$line" "$name: $layer may use only ${uses[$layer]:-the C and C++ libraries}"
            elif [ "${name##*/}" = internal.h ] && [ "$folder" != "$layer" ]; then
                say "$file" "$line" "$name: a layer's internal.h is for its own files and tests"
            elif [ "$name" = toolkit/headless.h ] && [ "$layer" != tools ] &&
                [ "$file" != toolkit/headless.cpp ]; then
                say "$file" "$line" "$name: the headless backend is for tests and tools alone"
            fi
        done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file")
    done
done
exit $broken
