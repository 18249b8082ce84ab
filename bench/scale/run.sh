#!/usr/bin/env bash
# Builds and runs the large-scene benchmarks, each pinned to one core:
#   - steps per second of the headless world, 10 to 10 000 robots, two infra-red rays or every
#     sensor kind, and 1000 robots among 4 to 10 000 walls (scale_bench)
#   - the same for 10 000 robots (two infra-red rays, every kind) on one thread and on one
#     thread per core, not pinned (the final-state hash of each pair must agree)
#   - frames per second of the window under Xvfb with 10, 100 and 1000 robots (scale_window)
#   - the ratio against Enki for each robot count (peer_bench, when libenki-dev is installed:
#     ./orvex setup --bench)
# Every figure is also one line "scale: ...", "window: ..." or "peer: ..." for scripts.
#
#   bench/scale/run.sh [build directory (default: build)] [core (default: the last one)]
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="${1:-$ROOT/build}"
CORE="${2:-$(($(nproc) - 1))}"
BIN="$BUILD/bin"

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake --preset default >/dev/null
fi
# Configure again so that a newly installed peer library is found.
cmake "$BUILD" >/dev/null
targets=(scale_bench scale_window)
if grep -q '^ENKI_LIBRARY:FILEPATH=/' "$BUILD/CMakeCache.txt"; then
    targets+=(peer_bench)
fi
cmake --build "$BUILD" -j "$(nproc)" --target "${targets[@]}" >/dev/null

printf '== headless world (core %s)\n' "$CORE"
taskset -c "$CORE" "$BIN/scale_bench" 1

THREADS="$(nproc)"
printf '\n== headless world, 10 000 robots, 1 and %s threads (not pinned)\n' "$THREADS"
for sensors in ir2 all; do
    for threads in 1 "$THREADS"; do
        "$BIN/scale_bench" 1 50 10000 "$sensors" 10 "$threads" | grep '^scale:'
    done
done

printf '\n== window under Xvfb (core %s)\n' "$CORE"
taskset -c "$CORE" xvfb-run -a -s "-screen 0 1280x1024x24" "$BIN/scale_window" 2 2>/dev/null |
    grep -v '^closing socket'

if [ -x "$BIN/peer_bench" ]; then
    printf '\n== against Enki (core %s)\n' "$CORE"
    taskset -c "$CORE" "$BIN/peer_bench" 0.5
else
    printf '\n(no peer_bench: ./orvex setup --bench installs libenki-dev)\n'
fi
