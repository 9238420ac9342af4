#!/usr/bin/env bash
# The Debian package, as an operator gets it: scripts/package.sh builds it
# (lintian finding no error), it unpacks into a fresh root with the files
# where Debian puts them, hardened and stripped programs, and the unpacked
# programs work from there: their --help and --version, --set and --show on
# a host directory, the editor in tmux with F1 reading the packaged help
# file from a host directory that has none, the message naming both places
# when neither is there, the manual pages, and the bash completion, which
# offers what --help names; the collection tarball beside the package, and
# the packaged collection's qlconfig_info reading a host directory.
. "$(dirname "$0")/lib.sh"
e2e_need dpkg-deb dpkg-shlibdeps lintian readelf
export LC_ALL=C.UTF-8

source=${QUENLOR_SOURCE:?QUENLOR_SOURCE must name the source tree}
build=${QUENLOR_BUILD:?QUENLOR_BUILD must name the build directory}
out=$(e2e_tmpdir)
# Its own build directory beside the test build's, kept between runs. The
# date is one set by hand, later than every file of the tree.
epoch=$(($(date +%s) + 86400))
QUENLOR_BUILD=$build/package SOURCE_DATE_EPOCH=$epoch "$source/scripts/package.sh" "$out" \
    >"$E2E_DIR/package.log" 2>&1 || { cat "$E2E_DIR/package.log"; e2e_fail "scripts/package.sh failed"; }
! grep -q "CMake Warning" "$E2E_DIR/package.log" ||
    { cat "$E2E_DIR/package.log"; e2e_fail "scripts/package.sh printed a CMake warning"; }
debs=("$out"/quenlor-config_*_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || e2e_fail "no single package in the output: $(ls "$out")"
deb=${debs[0]}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
e2e_expect_eq "package name" "$(basename "$deb")" \
    "quenlor-config_${version}-1_$(dpkg --print-architecture).deb"

echo "== every file dated as asked, whatever its date in the tree"
dates=$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -tv --full-time | awk '{ print $4, $5 }' | sort -u)
e2e_expect_eq "the dates in the package" "$dates" "$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')"

echo "== the files, where Debian puts them"
root=$(e2e_tmpdir)/root
dpkg-deb -x "$deb" "$root" || e2e_fail "dpkg-deb -x failed"
doc=usr/share/doc/quenlor-config
wanted=(usr/bin/quenlor-config usr/bin/quenlor-helpc
        usr/share/quenlor-config/CONFIG.HLP usr/share/quenlor-config/CONFIG.TXT
        usr/share/man/man1/quenlor-config.1.gz usr/share/man/man1/quenlor-helpc.1.gz
        "$doc/README.md" "$doc/copyright" "$doc/changelog.Debian.gz"
        usr/share/bash-completion/completions/quenlor-config)
# The collection on Ansible's default path, examples included.
collection=usr/share/ansible/collections/ansible_collections/quenlor/config
wanted+=("$collection/galaxy.yml" "$collection/plugins/modules/qlconfig.py"
         "$collection/plugins/modules/qlconfig_info.py" "$collection/examples/playbook.yml")
# Every picture the README shows, where its link points.
for picture in $(grep -o '](docs/[^)]*)' "$root/$doc/README.md" | sed 's/^](//; s/)$//'); do
    wanted+=("$doc/$picture")
done
for f in "${wanted[@]}"; do
    [ -e "$root/$f" ] || e2e_fail "not in the package: /$f"
done
cmp -s "$root/usr/share/quenlor-config/CONFIG.HLP" "$build/CONFIG.HLP" \
    || e2e_fail "the packaged CONFIG.HLP is not the one the source makes"
for page in "$root"/usr/share/man/man1/*.gz "$root/$doc/changelog.Debian.gz"; do
    gzip -t "$page" || e2e_fail "not gzip: $page"
done
# The completion works only where bash-completion loads it.
e2e_expect_eq "Suggests" "$(dpkg-deb -f "$deb" Suggests)" "bash-completion"
# Every shared library the programs need is in a package Depends names.
depends=$(dpkg-deb -f "$deb" Depends)
needed=$(readelf -d "$root"/usr/bin/* | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | sort -u)
[ -n "$needed" ] || e2e_fail "the programs need no shared library?"
for soname in $needed; do
    owners=$(dpkg -S "*/$soname" 2>/dev/null | cut -d: -f1 | tr ',' '\n' | tr -d ' ' | sort -u)
    found=
    for owner in $owners; do
        grep -qE "(^|, )$owner( |,|$)" <<<"$depends" && found=$owner
    done
    [ -n "$found" ] || e2e_fail "Depends ($depends) names no package of $soname (${owners:-none})"
done
grep -q "libstdc++" <<<"$depends" && e2e_fail "the lean build still depends on libstdc++: $depends"

echo "== hardened and stripped"
for program in "$root"/usr/bin/*; do
    name=$(basename "$program")
    readelf -h "$program" | grep -q 'Type: *DYN' || e2e_fail "$name is not PIE"
    readelf -l "$program" | grep -q GNU_RELRO || e2e_fail "$name has no RELRO"
    readelf -d "$program" | grep -q 'FLAGS.*NOW' || e2e_fail "$name is not bound now"
    nm -D "$program" | grep -q __stack_chk_fail || e2e_fail "$name has no stack protector"
    nm -D "$program" | grep -q '_chk@' || e2e_fail "$name has no fortified calls"
    readelf -S "$program" | grep -qE '\.symtab|\.debug_' && e2e_fail "$name is not stripped"
done

echo "== the unpacked programs answer"
editor=$root/usr/bin/quenlor-config
helpc=$root/usr/bin/quenlor-helpc
for program in "$editor" "$helpc"; do
    name=$(basename "$program")
    e2e_expect_eq "$name --version" "$("$program" --version </dev/null)" "$name $version"
    usage=$("$program" --help </dev/null 2>"$E2E_DIR/err") || e2e_fail "$name --help: status $?"
    [ ! -s "$E2E_DIR/err" ] || e2e_fail "$name --help wrote on stderr: $(cat "$E2E_DIR/err")"
    grep -q "^Usage: $name" <<<"$usage" || e2e_fail "$name --help: $usage"
done

echo "== the packaged editor logs to syslog alone"
# The test build's socket for the log is no part of the package.
! grep -q QUENLOR_TEST_LOG_SOCKET "$editor" || e2e_fail "the package honours the tests' log socket"

echo "== the unpacked command line on a host directory"
cli=$(e2e_tmpdir)
"$editor" -C "$cli" --set rate=9600 modem-init=ATZ >"$E2E_DIR/set.out" 2>"$E2E_DIR/set.err" \
    || e2e_fail "--set: status $?: $(cat "$E2E_DIR/set.err")"
grep -qx ".*qlconfig:2: rate: .* -> 9600" "$E2E_DIR/set.out" || e2e_fail "--set printed: $(cat "$E2E_DIR/set.out")"
[ "$(sed -n 1p "$cli/qlconfig")" = $'ATZ\r' ] || e2e_fail "qlconfig line 1: $(sed -n 1p "$cli/qlconfig" | od -c)"
"$editor" -C "$cli" --show >"$E2E_DIR/show" </dev/null || e2e_fail "--show: status $?"
grep -qx "rate = 9600" "$E2E_DIR/show" || e2e_fail "--show: $(cat "$E2E_DIR/show")"
grep -qx "modem-init = ATZ" "$E2E_DIR/show" || e2e_fail "--show: $(cat "$E2E_DIR/show")"
e2e_expect_eq "--show names" "$(sed 's/ = .*//' "$E2E_DIR/show" | tr '\n' ' ')" \
    "modem-init port port-address irq rate autobaud answer-text password ring-method ring-count callback dialing program program-2 true-ring "

echo "== the packaged Ansible collection reads that host directory"
[ -f "$out/quenlor-config-$version.tar.gz" ] || e2e_fail "no collection tarball: $(ls "$out")"
if command -v ansible >/dev/null; then
    : >"$E2E_DIR/ansible.cfg"  # no configuration of this machine's
    ANSIBLE_CONFIG=$E2E_DIR/ansible.cfg ANSIBLE_HOME=$E2E_DIR/ansible ANSIBLE_LOCAL_TEMP=$E2E_DIR/ansible/tmp \
        ANSIBLE_COLLECTIONS_PATH=$root/usr/share/ansible/collections ANSIBLE_NOCOLOR=1 \
        ansible localhost -c local -e ansible_python_interpreter=/usr/bin/python3 -m quenlor.config.qlconfig_info \
        -a "path=$cli executable=$editor" >"$E2E_DIR/info" 2>&1 </dev/null || e2e_fail "qlconfig_info: $(cat "$E2E_DIR/info")"
    grep -qF '"rate": "9600"' "$E2E_DIR/info" || e2e_fail "qlconfig_info: $(cat "$E2E_DIR/info")"
fi

echo "== the editor reads the packaged help file"
host=$(e2e_tmpdir)
e2e_start -d "$host" "$(e2e_quote "$editor")"
e2e_wait_for "Cannot find the file QLCONFIG."
e2e_send Enter
e2e_wait_for "Modem Initialization String:"
e2e_send F1
e2e_wait_for "MODEM INITIALIZATION STRING"
e2e_send Escape
e2e_wait_gone "[ Help ]"
# Neither here nor installed: both places named, the second wrapped at the
# window's edge when long.
installed=$root/usr/share/quenlor-config/CONFIG.HLP
mv "$installed" "$installed.away"
e2e_send F1
e2e_wait_for "Help file not found:  CONFIG.HLP"
e2e_wait_for "Press a key to continue."
inside() { local row; row=$(e2e_row "$1"); printf %s "${row:9:62}"; }
shown="$(inside 5)$(inside 6)"
[[ $shown == "nor:  $installed"* ]] || e2e_fail "the installed place is not named: '$shown'"
e2e_type x
e2e_wait_gone "[ Help ]"
mv "$installed.away" "$installed"
e2e_send Escape
e2e_expect_status 0
e2e_stty_same
[ ! -e "$host/qlconfig" ] || e2e_fail "Esc wrote qlconfig"

echo "== man shows the unpacked pages"
command -v man >/dev/null || e2e_fail "man is not installed (Debian: man-db)"
for page in quenlor-config quenlor-helpc; do
    MANPAGER=cat MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" \
        >"$E2E_DIR/$page.txt" 2>"$E2E_DIR/$page.err" || e2e_fail "man -l $page.1.gz failed"
    [ ! -s "$E2E_DIR/$page.err" ] || e2e_fail "man warns on $page.1.gz: $(cat "$E2E_DIR/$page.err")"
    grep -A1 '^NAME$' "$E2E_DIR/$page.txt" | grep -qE "^ +$page +- " || e2e_fail "$page.1.gz has no NAME line"
done

echo "== the bash completion"
complete_words() {
    PATH=$root/usr/bin:$PATH bash -c '. "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _quenlor_config
             printf "%s\n" "${COMPREPLY[@]}"' _ "$root/usr/share/bash-completion/completions/quenlor-config" "$@" \
        | sort | tr '\n' ' '
}
# The completion offers what the program's --help names, no more, no less.
usage=$("$editor" --help)
e2e_expect_eq "completed options" "$(complete_words quenlor-config -)" \
    "$(grep -oE -- '(^|[ [])(-C|--[a-z-]+)' <<<"$usage" | tr -d ' [' | sort -u | tr '\n' ' ')"
e2e_expect_eq "completed setting names" "$(complete_words quenlor-config --get '')" \
    "$(sed -n '/^Settings/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p' <<<"$usage" | sort | tr '\n' ' ')"
e2e_expect_eq "quenlor-config --s" "$(complete_words quenlor-config --s)" "--screen-reader --set --set-from --show "
e2e_expect_eq "--set pr" "$(complete_words quenlor-config --set pr)" "program-2= program= "
e2e_expect_eq "--get ring" "$(complete_words quenlor-config -C . --get ring)" "ring-count ring-method "
e2e_expect_eq "--set rate=9" "$(complete_words quenlor-config --set rate = 9)" "9600 "
e2e_expect_eq "-C directory" "$(complete_words quenlor-config -C "$root/usr/sh")" "$root/usr/share "
e2e_pass
