#!/usr/bin/env bash
# Sets up, checks the formatting, builds and runs the whole test suite: once plain, once
# under AddressSanitizer and UndefinedBehaviorSanitizer, the render threads' tests under
# ThreadSanitizer, then every fuzz target for FUZZ_SECONDS (default 60), one per core at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs=$(nproc)

echo "== formatting"
./scripts/check_format.sh

echo "== plain build and tests"
./scripts/build.sh build -DBRUMOVIS_WERROR=ON
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== sanitizer build and tests"
./scripts/build.sh build-san -DBRUMOVIS_WERROR=ON -DBRUMOVIS_SANITIZE=ON -DBRUMOVIS_BENCH=OFF
# Mesa's rasterizer threads stay off here: LeakSanitizer's stop of every thread at exit can
# crash on them, which would fail a program that leaks nothing.
LP_NUM_THREADS=0 ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-san --output-on-failure -j "$jobs"

echo "== thread sanitizer: the tests that run on the host's stage and render threads"
cmake -S . -B build-tsan -G Ninja -DBRUMOVIS_WERROR=ON -DBRUMOVIS_TSAN=ON -DBRUMOVIS_BENCH=OFF >/dev/null
cmake --build build-tsan --parallel "$jobs" --target render_thread_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan -R '^render_thread_tests\.' --output-on-failure -j "$jobs"

echo "== fuzz targets (${FUZZ_SECONDS:-60} s each, ${jobs} at a time)"
CC=clang CXX=clang++ ./scripts/build.sh build-fuzz -DBRUMOVIS_FUZZ=ON -DBRUMOVIS_TESTS=OFF -DBRUMOVIS_BENCH=OFF
shopt -s nullglob
runs=(build-fuzz/fuzzers/run_*.sh)
for run in "${runs[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  name=$(basename "$run" .sh)
  rm -f "build-fuzz/fuzzers/${name}.rc"
  (if "$run" >"build-fuzz/fuzzers/${name}.log" 2>&1; then echo 0; else echo $?; fi \
    >"build-fuzz/fuzzers/${name}.rc") &
done
wait
for run in "${runs[@]}"; do
  name=$(basename "$run" .sh)
  echo "-- ${name#run_}"
  if [[ "$(cat "build-fuzz/fuzzers/${name}.rc" 2>/dev/null)" != 0 ]]; then
    tail -n 120 "build-fuzz/fuzzers/${name}.log"
    echo "fuzz target ${name#run_} failed"
    exit 1
  fi
  tail -n 4 "build-fuzz/fuzzers/${name}.log"
done
echo "== all tests passed"
