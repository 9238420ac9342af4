#!/usr/bin/env bash
# Installing into a fresh prefix gives working programs: the editor runs from
# there with the installed help file, the help compiler lists that file and
# makes it again from the installed source, and man shows both pages.
. "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

build=${QUENLOR_BUILD:?QUENLOR_BUILD must name the build directory}
prefix="$(e2e_tmpdir)/prefix"
cmake --install "$build" --prefix "$prefix" >"$E2E_DIR/install.log" 2>&1 \
    || { cat "$E2E_DIR/install.log"; e2e_fail "cmake --install failed"; }

editor=$prefix/bin/quenlor-config
helpc=$prefix/bin/quenlor-helpc
share=$prefix/share/quenlor-config
man1=$prefix/share/man/man1
for f in "$editor" "$helpc"; do
    [ -x "$f" ] || e2e_fail "not installed as a program: ${f#"$prefix"/}"
done
for f in "$share/CONFIG.HLP" "$share/CONFIG.TXT" "$man1/quenlor-config.1" "$man1/quenlor-helpc.1"; do
    [ -s "$f" ] || e2e_fail "not installed: ${f#"$prefix"/}"
done

echo "== the programs answer"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
e2e_expect_eq "--version" "$("$editor" --version </dev/null)" "quenlor-config $version"

# The listing names every category of the installed source, in its order.
"$helpc" --list "$share/CONFIG.HLP" >"$E2E_DIR/list" || e2e_fail "quenlor-helpc --list failed"
listed=$(awk 'NR > 2 { sub(/^ +/, ""); n = $1; $1 = ""; sub(/^ +/, ""); sub(/ +[0-9]+ +[0-9]+$/, ""); print n, $0 }' \
    "$E2E_DIR/list")
wanted=$(sed -n 's/^@category \([0-9]*\) \(.*\)$/\1 \2/p' "$share/CONFIG.TXT")
e2e_expect_eq "categories listed" "$listed" "$wanted"
head -1 "$E2E_DIR/list" | grep -qF "$(echo "$wanted" | wc -l) categories" || e2e_fail "listing header: $(head -1 "$E2E_DIR/list")"
"$helpc" "$share/CONFIG.TXT" "$E2E_DIR/CONFIG.HLP" || e2e_fail "the installed compiler refused the installed source"
cmp -s "$E2E_DIR/CONFIG.HLP" "$share/CONFIG.HLP" || e2e_fail "the installed CONFIG.HLP is not made from the installed CONFIG.TXT"

echo "== man shows both pages"
command -v man >/dev/null || e2e_fail "man is not installed (Debian: man-db)"
for page in quenlor-config quenlor-helpc; do
    MANPAGER=cat MANWIDTH=80 man --warnings -l "$man1/$page.1" >"$E2E_DIR/$page.txt" 2>"$E2E_DIR/$page.err" \
        || e2e_fail "man -l $page.1 failed: $(cat "$E2E_DIR/$page.err")"
    [ ! -s "$E2E_DIR/$page.err" ] || e2e_fail "man warns on $page.1: $(cat "$E2E_DIR/$page.err")"
    upper=$(echo "$page" | tr a-z A-Z)
    head -1 "$E2E_DIR/$page.txt" | grep -qF "$upper(1)" || e2e_fail "$page.1 heading: $(head -1 "$E2E_DIR/$page.txt")"
    grep -A1 '^NAME$' "$E2E_DIR/$page.txt" | grep -qE "^ +$page +- " || e2e_fail "$page.1 has no NAME line"
    grep -q '^SYNOPSIS$' "$E2E_DIR/$page.txt" || e2e_fail "$page.1 has no SYNOPSIS"
done
# The page's synopsis is the one the program prints.
usage=$("$editor" --help </dev/null | sed -n 's/^Usage: //p')
grep -qF "$usage" "$E2E_DIR/quenlor-config.txt" || e2e_fail "the page lacks the synopsis '$usage'"

echo "== the installed editor with the installed help, in a host directory"
host=$(e2e_tmpdir)
cp "$share/CONFIG.HLP" "$host/"
e2e_start -d "$host" "$(e2e_quote "$editor")"
e2e_wait_for "Cannot find the file QLCONFIG."
e2e_send Enter
e2e_wait_for "Modem Initialization String:"
e2e_send F1
e2e_wait_for "MODEM INITIALIZATION STRING"
e2e_send Escape
e2e_wait_gone "[ Help ]"
e2e_send F10
e2e_wait_for "Is this information correct?"
e2e_send Y
e2e_expect_status 0
e2e_stty_same
[ "$(sed -n 2p "$host/qlconfig")" = $'COM1:1200\r' ] || e2e_fail "qlconfig: $(od -c "$host/qlconfig" | head -5)"
[ "$(wc -l <"$host/qlconfig")" -eq "$(e2e_file_with | wc -l)" ] ||
    e2e_fail "qlconfig has not the lines of a new configuration"
e2e_pass
