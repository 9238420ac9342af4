#!/usr/bin/env bash
# Builds the editor and the benchmark as the package does (Release, Debian's
# hardening flags, the lean runtime link: scripts/packageflags.sh) and measures the editor in an
# 80 x 25 pseudo-terminal against dialog's form and a bare ncurses program.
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
if ! command -v dialog >/dev/null && [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
  echo "Installing dialog from Debian's packages"
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends dialog >/dev/null \
    || { apt-get update >/dev/null && DEBIAN_FRONTEND=noninteractive \
           apt-get install -y --no-install-recommends dialog >/dev/null; } \
    || echo "Could not install dialog" >&2
fi
if command -v dialog >/dev/null; then
  dialog_args=(--dialog "$(command -v dialog)" --help-text "$top/help/CONFIG.TXT")
else
  echo "dialog is missing (as root: apt-get install dialog); its column is skipped" >&2
fi

package_flags
cmake -S "$top" -B "$build" "${package_args[@]}" -DQUENLOR_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" \
  --target quenlor-config quenlor_help_file quenlor-bench quenlor-bench-floor >/dev/null

exec "$build/bench/quenlor-bench" \
  --editor "$build/quenlor-config" \
  --floor "$build/bench/quenlor-bench-floor" \
  --help-file "$build/CONFIG.HLP" \
  "${dialog_args[@]}" "$@"
