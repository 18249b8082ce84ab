#!/usr/bin/env bash
# Grading throughput: thirty scripts of one exercise, each running 60 simulated seconds,
# graded with --jobs 1 and with --jobs = the number of cores (wall time and runs per minute),
# and the simulated-to-wall speed of one lockstep run.
#   bench/grade/grade_bench.sh [BUILD_DIR]   (default: build)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="${1:-$ROOT/build}"
GRADER="$BUILD/bin/OrvexGrader"
[ -x "$GRADER" ] || { echo "no $GRADER: build the default configuration first" >&2; exit 1; }
WORK="$(mktemp -d "${TMPDIR:-/tmp}/orvex-grade-bench.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT

# The exercise: the line exercise's track and goals with a limit of 60 simulated seconds.
mkdir -p "$WORK/exercise" "$WORK/scripts"
cp "$ROOT/exercises/line/track.txt" "$WORK/exercise/"
sed 's/^time = .*/time = 60/' "$ROOT/exercises/line/exercise.txt" >"$WORK/exercise/exercise.txt"
# The reference solution follows the line for 60 s; thirty copies are thirty students.
for i in $(seq -w 1 30); do
    cp "$ROOT/exercises/line/solution.txt" "$WORK/scripts/student$i.txt"
done
CORES="$(nproc)"

run_batch() {
    local jobs="$1" start end
    start=$(date +%s.%N)
    "$GRADER" --exercise "$WORK/exercise" --robots "$ROOT/assets/data/Robot" --jobs "$jobs" \
        --out "$WORK/out$jobs" --report "$WORK/report$jobs.json" "$WORK"/scripts/*.txt \
        >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    local wall passed
    wall=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
    passed=$(grep -o '"passed": [0-9]*' "$WORK/report$jobs.json" | head -1 | grep -o '[0-9]*$')
    printf 'jobs %3d: 30 runs of 60 simulated s in %6.2f s wall, %6.1f runs per minute (%s passed)\n' \
        "$jobs" "$wall" "$(awk -v w="$wall" 'BEGIN { print 30 * 60 / w }')" "$passed"
}

echo "grading benchmark on $CORES cores"
run_batch 1
run_batch "$CORES"

# One lockstep run: simulated seconds per wall second, from the report's own figures.
sim=$(grep -o '"simulated_seconds": [0-9.]*' "$WORK/report1.json" | head -1 | grep -o '[0-9.]*$')
wall=$(grep -o '"wall_seconds": [0-9.]*' "$WORK/report1.json" | head -1 | grep -o '[0-9.]*$')
printf 'one lockstep run: %s simulated s in %s s wall: %.1f times real time\n' "$sim" "$wall" \
    "$(awk -v s="$sim" -v w="$wall" 'BEGIN { print s / w }')"
