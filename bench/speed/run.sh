#!/usr/bin/env bash
# Prints the speed figures of the simulation step, the request path, the evaluator, the
# frame and the controller round trip, each measured in one run beside its comparison:
#   - stepAllRobots, indexed against the straightforward step (world_bench)
#   - serveControllers per request: time and heap allocations (speed_requests)
#   - the counting loop against tclsh8.6, with 0, 50 and 1000 variables in scope (interp_bench)
#   - frames per second with no robots and with 10 robots x 5 sensors, and ten scripts
#     looping on orvex::poll_sensors (speed_frame_and_poll, in a window under Xvfb)
#
#   bench/speed/run.sh [build directory]      (default: build)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="${1:-$ROOT/build}"
BIN="$BUILD/bin"

cmake --build "$BUILD" -j "$(nproc)" --target world_bench speed_requests interp_bench \
    speed_frame_and_poll OrvexInterpreter >/dev/null

section() { printf '\n== %s\n' "$*"; }

section "simulation step"
"$BIN/world_bench" --benchmark_filter='BM_StepAllRobots(Reference)?/robots:|ExtraWalls(Reference)?/extra_walls:256' 2>/dev/null |
    sed -n '/^stepAllRobots per frame/,$p'

section "request path (10 controllers on loopback, one serveControllers call)"
"$BIN/speed_requests" 2>/dev/null | grep '^BM_' |
    sed -E 's/^BM_([A-Za-z]+)\/iterations:[0-9]+ .*allocations_per_request=([0-9.e+-]+k?) ns_per_request=([0-9.]+k?)/\1: \3 ns per request, \2 allocations per request/'

section "evaluator"
"$BIN/interp_bench" --benchmark_filter=CountingLoop 2>/dev/null | sed -n '/^fastest runs/,$p'

section "frame and round trip"
xvfb-run -a -s "-screen 0 1280x1024x24" "$BIN/speed_frame_and_poll" 2>/dev/null |
    grep -v '^closing socket'
