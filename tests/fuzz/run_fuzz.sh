#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz and runs all of them at the same time, each for SECONDS (default 60).
#
#   tests/fuzz/run_fuzz.sh [SECONDS]
#
# The committed seeds in tests/fuzz/corpus/<target> are only read; new inputs collect in
# build-fuzz/corpus/<target>, and an input that crashes, trips a sanitizer, leaks or hangs
# is written to build-fuzz/findings/ (add it to the committed corpus once it is fixed).
# Prints one summary line per target; the exit status is non-zero when a target found
# something.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
SECONDS_EACH="${1:-60}"
BUILD="$ROOT/build-fuzz"
JOBS="$(nproc 2>/dev/null || echo 2)"
TARGETS=(server client track interpreter record exercise report)
FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"

case "$SECONDS_EACH" in
    '' | *[!0-9]*) echo "run_fuzz.sh: SECONDS must be a whole number" >&2; exit 2 ;;
esac

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DORVEX_FUZZ=ON -DORVEX_BUILD_BENCH=OFF \
        -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" >/dev/null
fi
cmake --build "$BUILD" -j "$JOBS" --target "${TARGETS[@]/#/fuzz_}" >/dev/null

mkdir -p "$BUILD/findings" "$BUILD/logs"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
pids=()
for target in "${TARGETS[@]}"; do
    mkdir -p "$BUILD/corpus/$target"
    options=(-max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -max_len=4096
        -print_final_stats=1 -close_fd_mask=1 -artifact_prefix="$BUILD/findings/$target-")
    if [ -f "$ROOT/tests/fuzz/$target.dict" ]; then
        options+=(-dict="$ROOT/tests/fuzz/$target.dict")
    fi
    "$BUILD/bin/fuzz_$target" "${options[@]}" "$BUILD/corpus/$target" \
        "$ROOT/tests/fuzz/corpus/$target" >"$BUILD/logs/$target.log" 2>&1 &
    pids+=("$!")
done

status=0
for i in "${!TARGETS[@]}"; do
    target="${TARGETS[$i]}"
    log="$BUILD/logs/$target.log"
    if wait "${pids[$i]}"; then
        result="clean"
    else
        result="FOUND A FAULT (see $log and build-fuzz/findings/)"
        status=1
    fi
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
    rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
    coverage="$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)"
    printf 'fuzz %-11s %3ss  runs %-9s exec/s %-7s coverage %-6s %s\n' "$target" \
        "$SECONDS_EACH" "${runs:-?}" "${rate:-?}" "${coverage:-?}" "$result"
done
exit "$status"
