#!/usr/bin/env bash
# Hostile floods against the real simulator, one mode per run (see bench/soak/HostileSoak.cpp
# for what each mode sends and how each figure is taken): nine flooders for SECONDS (default
# 60) while a tenth controller polls; prints the simulator's memory (start, peak, 10 s after),
# the poller's answer rate before and during the flood and its longest gap between answers.
#
#   bench/soak/hostile.sh MODE [SECONDS]      MODE: signal say transfer slowloris nan robotfile
#                                                   all (every mode in turn)
#
# The simulator runs headless on a free port by default (SIM_OPTIONS="--headless --port 0");
# SIM_OPTIONS="--port 0" runs the window simulator (under Xvfb when there is no display), which
# is the one that draws, so the Say flood's drawing cost shows only there. Builds
# OrvexSimulator and hostile_soak in BUILD_DIR (default build/).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="$(realpath -m "${BUILD_DIR:-$ROOT/build}")"
MODE="${1:?usage: hostile.sh MODE [SECONDS]}"
SECONDS_FLOOD="${2:-60}"
SIM_OPTIONS="${SIM_OPTIONS:---headless --port 0}"
# Another simulator program (an older build, for figures before a change) may be named here.
SIMULATOR="${SIMULATOR:-$BUILD/bin/OrvexSimulator}"

if [ "$MODE" = all ]; then
    for mode in signal say transfer slowloris nan robotfile; do
        "$0" "$mode" "$SECONDS_FLOOD"
    done
    exit 0
fi
case " $SIM_OPTIONS " in
    *" --headless "*) ;;
    *) if [ -z "${DISPLAY:-}" ]; then
           exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
       fi ;;
esac

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" --target OrvexSimulator hostile_soak -j 6 >/dev/null

work="$(mktemp -d /tmp/orvex-hostile-XXXXXX)"
cp -r "$ROOT/assets/." "$work/"
if [ "$MODE" = robotfile ]; then
    # 50 MB of comment lines and one outline circle: read once per type, not per robot.
    python3 - "$work/data/Robot/Robot5.txt" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write("shape = circle, 0, 0, 0.125\n")
    line = "# " + "x" * 97 + "\n"
    f.write(line * (50 * 1024 * 1024 // len(line)))
PY
fi
# The port comes from the simulator's status channel (--status, here descriptor 3 into a
# file); a build from before the channel is read from its first line instead.
status_options=""
if "$SIMULATOR" --help 2>/dev/null | grep -- '--status FD' >/dev/null; then
    status_options="--status 3"
fi
# shellcheck disable=SC2086
(cd "$work" && exec "$SIMULATOR" $SIM_OPTIONS $status_options >"$work/stdout.txt" \
    2>"$work/stderr.txt" 3>"$work/status.txt") &
simulator=$!
cleanup() {
    kill "$simulator" 2>/dev/null || true
    wait "$simulator" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

port=""
for _ in $(seq 300); do
    if [ -n "$status_options" ]; then
        port="$(sed -n 's/^{"event":"listening","port":\([0-9]*\)}$/\1/p' "$work/status.txt" 2>/dev/null | head -1)"
    else
        port="$(sed -n 's/^Listening on port \([0-9]*\)$/\1/p' "$work/stdout.txt" 2>/dev/null | head -1)"
    fi
    [ -n "$port" ] && break
    if ! kill -0 "$simulator" 2>/dev/null; then
        echo "hostile.sh: the simulator ended:" >&2
        cat "$work/stdout.txt" "$work/stderr.txt" >&2
        exit 1
    fi
    sleep 0.1
done
[ -n "$port" ] || { echo "hostile.sh: the simulator never listened" >&2; exit 1; }

"$BUILD/bin/hostile_soak" "$simulator" "$port" "$MODE" "$SECONDS_FLOOD"
kill -0 "$simulator" 2>/dev/null || { echo "  the simulator ended during the flood" >&2; exit 1; }
echo "  simulator still running; its standard error: $(wc -l <"$work/stderr.txt") lines"
