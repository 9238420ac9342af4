#!/usr/bin/env bash
# Esc leaves an existing "qlconfig" byte for byte as it was, whatever was
# typed; the information options and a missing terminal touch nothing.
. "$(dirname "$0")/lib.sh"

dir=$(e2e_tmpdir)
e2e_file_with modem-init=ATDT port=COM2 rate=9600 answer-text=Hi password=OPEN \
    "ring-method=Ring Back" ring-count=2 callback=5551234 program=BBS.EXE >"$dir/qlconfig"
cp "$dir/qlconfig" "$dir/before"

e2e_start -d "$dir" "$(e2e_editor R)"
e2e_wait_for "Modem Initialization String:"
e2e_wait_for "5551234"
e2e_type "XYZ"
e2e_wait_for "XYZT"
e2e_send Escape
e2e_expect_status 0
e2e_stty_same
cmp "$dir/before" "$dir/qlconfig" || e2e_fail "qlconfig changed"
e2e_stop

version=$(cd "$dir" && "$QUENLOR_BIN" --version </dev/null) || e2e_fail "--version failed"
case $version in
    "quenlor-config "?*) ;;
    *) e2e_fail "--version printed: $version" ;;
esac
usage=$(cd "$dir" && "$QUENLOR_BIN" --help </dev/null) || e2e_fail "--help failed"
for word in Usage qlconfig CONFIG.HLP; do
    case $usage in *"$word"*) ;; *) e2e_fail "--help lacks $word" ;; esac
done

# Not a terminal: exit 1 with one line on stderr, and nothing written.
if (cd "$dir" && "$QUENLOR_BIN" N </dev/null >/dev/null 2>"$dir/err"); then
    e2e_fail "ran without a terminal"
fi
[ "$(wc -l <"$dir/err")" -eq 1 ] || e2e_fail "stderr: $(cat "$dir/err")"
cmp "$dir/before" "$dir/qlconfig" || e2e_fail "qlconfig changed"
e2e_pass
