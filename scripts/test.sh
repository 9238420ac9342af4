#!/usr/bin/env bash
# Builds and runs every test: the normal build, then the sanitizer build
# (address, undefined). Ends with ctest's summary.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/deps.sh"
# What the end-to-end stories use: tmux, script(1), setpriv, man,
# ansible-playbook and ansible-lint, pytest for the Ansible modules, and for
# the package dpkg-dev and lintian.
need_packages libgtest-dev tmux bsdutils util-linux man-db ansible-core ansible-lint python3-pytest dpkg-dev lintian
jobs=$(nproc)

cmake -S "$top" -B "$top/build" -DQUENLOR_TESTS=ON
cmake --build "$top/build" -j"$jobs"
cmake -S "$top" -B "$top/build-asan" -DQUENLOR_TESTS=ON -DCMAKE_BUILD_TYPE=Asan
cmake --build "$top/build-asan" -j"$jobs"

status=0
echo "== sanitizer build =="
(cd "$top/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure -j"$jobs") || status=1
echo "== normal build =="
(cd "$top/build" && ctest --output-on-failure -j"$jobs") || status=1
exit $status
