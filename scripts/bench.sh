#!/usr/bin/env bash
# Builds the editor and the benchmark as the package does (Release, Debian's
# hardening flags, the lean runtime link: scripts/packageflags.sh) and measures the editor in an
# 80 x 25 pseudo-terminal against dialog's form and a bare ncurses program;
# also the editor built without the lean link, in build-bench/shared.
# Arguments go to the benchmark driver: --runs N, --dump DIR (the output bytes
# of every step of the first run), --quiet MS. It builds in build-bench/
# (QUENLOR_BUILD names another), so the other builds keep their settings.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QUENLOR_BUILD:-$top/build-bench}
. "$top/scripts/deps.sh"
. "$top/scripts/packageflags.sh"
need_packages dpkg-dev

# dialog is the comparison; without it its column is left out.
dialog_args=()
if want_packages dialog; then
  dialog_args=(--dialog "$(command -v dialog)" --help-text "$top/help/CONFIG.TXT")
else
  echo "dialog's column is skipped" >&2
fi

package_flags c
cmake -S "$top" -B "$build" "${package_args[@]}" -DQUENLOR_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" \
  --target quenlor-config quenlor_help_file quenlor-bench quenlor-bench-floor >/dev/null

# The same editor without the lean link (the default of other build types),
# for its column: what the shared C++ runtime costs.
cmake -S "$top" -B "$build/shared" "${package_args[@]}" -DQUENLOR_LEAN=OFF -DQUENLOR_BENCH=ON >/dev/null
cmake --build "$build/shared" -j"$(nproc)" --target quenlor-config >/dev/null

exec "$build/bench/quenlor-bench" \
  --editor "$build/quenlor-config" \
  --editor-shared "$build/shared/quenlor-config" \
  --floor "$build/bench/quenlor-bench-floor" \
  --help-file "$build/CONFIG.HLP" \
  "${dialog_args[@]}" "$@"
