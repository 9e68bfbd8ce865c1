#!/usr/bin/env bash
# The second configuration: Clang with AddressSanitizer and UndefinedBehaviorSanitizer, the whole
# suite in it with leak detection, and a minute of fuzzing for each fuzz target.
# Run from the project folder after scripts/setup.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
# -O1 and no benchmarks keep the sanitizer build within the time CI has; a Clang warning fails it.
# The sanitizer options (leak detection, the suppressions file, the symbolizer) come with each test
# from tests/CMakeLists.txt.
CC=clang-16 CXX=clang++-16 cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
  -DQUENVALE_BUILD_BENCH=OFF -DQUENVALE_SANITIZE=ON -DQUENVALE_FUZZ=ON -DQUENVALE_WERROR=ON
cmake --build build-sanitize
ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)"

# Each fuzz target for 60 s from a copy of its corpus (new inputs stay out of the repository).
# A crash, leak, timeout or out-of-memory fails CI, with the input in the log.
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1
export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-16
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
for target in xml_scanner workbook_reader whole_import; do
  corpus=$(mktemp -d)
  work=$(mktemp -d)
  cp tests/fuzz/corpus/"$target"/* "$corpus"/
  mkdir "$work/found"
  echo "== fuzzing $target for 60 s"
  set +e
  build-sanitize/tests/fuzz/fuzz_"$target" -max_total_time=60 -timeout=10 -rss_limit_mb=2048 \
    -dict=tests/fuzz/xlsx.dict -artifact_prefix="$work/found/" -print_final_stats=1 "$corpus" > "$work/fuzz.log" 2>&1
  status=$?
  set -e
  if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/found")" ]; then
    tail -n 300 "$work/fuzz.log"
    for f in "$work"/found/*; do
      echo "== fuzz input that failed $target: $(basename "$f") ($(stat -c %s "$f") bytes), base64:"
      base64 -w 120 "$f"
    done
    echo "== fuzzing $target failed (exit $status)"
    exit 1
  fi
  tail -n 15 "$work/fuzz.log"
  rm -rf "$work" "$corpus"
done
echo "== sanitizer build, suite and fuzzing passed"
