#!/usr/bin/env bash
# Runs every fuzz target under libFuzzer, with the address and undefined-
# behaviour sanitizers on the whole program, for a set time (seconds per
# target, default 300; the targets run side by side), then prints for each
# target its executions, the inputs that reached new coverage, the coverage
# at the end and the crashes found.
#
#   scripts/fuzz.sh [seconds]
#
# New inputs are kept in build-fuzz/corpus/<target>, crashing inputs in
# build-fuzz/crashes/<target>, each target's log in build-fuzz/logs. A
# crashing input that is fixed belongs in fuzz/corpus/<target>, where the
# test run replays it. Exit status 1 when anything crashed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-300}
case "$seconds" in
  '' | *[!0-9]*) echo "usage: scripts/fuzz.sh [seconds]" >&2; exit 2 ;;
esac
. "$top/scripts/deps.sh"
# clang and its sanitizer and libFuzzer runtimes, from Debian's packages: clang 16,
# since the clang 14 of this release knows no std::source_location.
need_packages clang-16 libclang-rt-16-dev

targets=(config decoder helpfile form editor)
build="$top/build-fuzz"
sanitize="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
mkdir -p "$build/logs"
if ! { CC=clang-16 CXX=clang++-16 cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DQUENLOR_TESTS=OFF -DQUENLOR_LIBFUZZER=ON -DCMAKE_CXX_FLAGS="$sanitize" \
         -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" &&
       cmake --build "$build" -j"$(nproc)" --target "${targets[@]/%/_fuzz}"; } \
     >"$build/logs/build.log" 2>&1; then
  tail -30 "$build/logs/build.log" >&2
  echo "The fuzz build failed; see $build/logs/build.log" >&2
  exit 1
fi

# The targets write their files in a scratch directory; on tmpfs the
# writer's fsync costs nothing.
scratch=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch=/dev/shm

stamp="$build/logs/started"
touch "$stamp"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/crashes/$t"
  max_len=4096
  [ "$t" = helpfile ] && max_len=16384
  (cd "$build/crashes/$t" &&
   TMPDIR="$scratch" UBSAN_OPTIONS=print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
     "$build/fuzz/${t}_fuzz" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
       -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/crashes/$t/" \
       "$build/corpus/$t" "$top/fuzz/corpus/$t") >"$build/logs/$t.log" 2>&1 &
  pids+=($!)
done
echo "Fuzzing ${targets[*]} for $seconds s each, side by side..."
for p in "${pids[@]}"; do wait "$p" || true; done

status=0
printf '%-10s %8s %12s %10s %10s %8s\n' target seconds executions new-inputs coverage crashes
for t in "${targets[@]}"; do
  log="$build/logs/$t.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  added=$(sed -n 's/^stat::new_units_added: *//p' "$log" | tail -1)
  cov=$(grep -o ' cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || true)
  crashes=$(find "$build/crashes/$t" -maxdepth 1 -type f -newer "$stamp" \
              \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  printf '%-10s %8s %12s %10s %10s %8s\n' "$t" "$seconds" "${execs:-?}" "${added:-?}" "${cov:-?}" "$crashes"
  [ "$crashes" -eq 0 ] || status=1
done
if [ $status -ne 0 ]; then
  echo "Crashing inputs are in $build/crashes; the logs in $build/logs say where."
fi
exit $status
