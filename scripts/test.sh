#!/usr/bin/env bash
# Builds and runs every test: the normal build (everything, the benchmark and
# the package's story included), then the sanitizer build (address,
# undefined) of what the tests run, and there every test but the slow ones:
# the package is a Release build of its own, with nothing for the sanitizers
# to find. Ends with each pass's ctest summary, then the format check: a C or
# C++ file that drifts from .clang-format fails the run.
#   ctest -L unit     in a build directory: the C++ tests alone, in seconds
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/deps.sh"
# What the end-to-end stories use: tmux, script(1), setpriv, man,
# ansible-playbook and ansible-lint, pytest for the Ansible modules and
# voluptuous for their validate-modules, and for the package dpkg-dev and
# lintian; clang-format for the format check.
need_packages libgtest-dev tmux bsdutils util-linux man-db ansible-core ansible-lint python3-pytest python3-voluptuous dpkg-dev lintian clang-format
jobs=$(nproc)

cmake -S "$top" -B "$top/build" -DQUENLOR_TESTS=ON
cmake --build "$top/build" -j"$jobs"
cmake -S "$top" -B "$top/build-asan" -DQUENLOR_TESTS=ON -DCMAKE_BUILD_TYPE=Asan -DQUENLOR_BENCH=OFF
cmake --build "$top/build-asan" -j"$jobs" --target quenlor_test_programs

status=0
echo "== sanitizer build =="
(cd "$top/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure -j"$jobs" -LE slow) || status=1
echo "== normal build =="
(cd "$top/build" && ctest --output-on-failure -j"$jobs") || status=1
echo "== format =="
"$top/scripts/format.sh" --check || status=1
exit $status
