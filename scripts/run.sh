#!/usr/bin/env bash
# Builds the editor and starts it in a demonstration host directory
# (build/host) that holds the help file. Arguments go to the editor.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/deps.sh"
need_packages
# The build takes a while the first time: say so, and show its progress.
echo "Building the editor in $top/build ..."
cmake -S "$top" -B "$top/build" -DQUENLOR_TESTS=OFF >/dev/null
# The editor and its help file only: the tools, benchmark and fuzzers wait.
cmake --build "$top/build" -j"$(nproc)" --target quenlor-config quenlor_help_file
mkdir -p "$top/build/host"
[ -f "$top/build/CONFIG.HLP" ] && cp "$top/build/CONFIG.HLP" "$top/build/host/"
cd "$top/build/host"
exec ../quenlor-config "$@"
