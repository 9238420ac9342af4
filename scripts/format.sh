#!/usr/bin/env bash
# The tree's C and C++ files against the committed .clang-format, with
# Debian's clang-format.
#   scripts/format.sh --check    names each file that drifts from it and
#                                exits 1 if any does; changes nothing
#   scripts/format.sh            formats every file in place
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
case "${1:-}" in
  '' | --check) ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac
. "$top/scripts/deps.sh"
need_packages clang-format

# Tracked files and new ones not ignored; build directories are ignored.
mapfile -d '' files < <(git -C "$top" ls-files -z --cached --others --exclude-standard \
                          -- '*.c' '*.cpp' '*.h')
cd "$top"
if [ "${1:-}" != --check ]; then
  clang-format -i -- "${files[@]}"
  exit 0
fi
drift=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue  # deleted but not yet committed
  clang-format --dry-run -Werror -- "$f" 2>/dev/null || drift+=("$f")
done
if [ ${#drift[@]} -gt 0 ]; then
  echo "${#drift[@]} of ${#files[@]} files drift from .clang-format (scripts/format.sh formats them):" >&2
  printf '  %s\n' "${drift[@]}" >&2
  exit 1
fi
echo "${#files[@]} files match .clang-format"
