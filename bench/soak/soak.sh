#!/usr/bin/env bash
# Load and soak of the real simulator: ten controllers poll their robots' sensors as fast as
# they are served for SECONDS (default 60) after a 5 s warm-up, then one of them leaves and a
# client takes its slot that floods requests and never reads. Prints the answers per second of
# every controller, the frames per second, the longest frame, the simulator's resident memory
# and open descriptors after warm-up and at the end, when the flooder was dropped and what the
# others got meanwhile (see bench/soak/SoakDriver.cpp for how each figure is taken).
#
#   bench/soak/soak.sh [SECONDS]
#
# Builds OrvexSimulator and soak_driver in BUILD_DIR (default build/, configured if needed)
# and runs the simulator on the shipped track in a temporary folder, under Xvfb when there is
# no display. Port 50010 must be free.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="$(realpath -m "${BUILD_DIR:-$ROOT/build}")"
SOAK_SECONDS="${1:-60}"

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

# True while something listens on TCP port 50010 (hex C35A).
port_taken() {
    awk 'NR > 1 && $4 == "0A" && $2 ~ /:C35A$/ { found = 1 } END { exit !found }' \
        /proc/net/tcp /proc/net/tcp6 2>/dev/null
}

if port_taken; then
    echo "soak.sh: another program listens on port 50010" >&2
    exit 1
fi
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" --target OrvexSimulator soak_driver -j "$(nproc)" >/dev/null

work="$(mktemp -d /tmp/orvex-soak-XXXXXX)"
cp -r "$ROOT/assets/." "$work/"
(cd "$work" && exec "$BUILD/bin/OrvexSimulator" >"$work/stdout.txt" 2>&1) &
simulator=$!
cleanup() {
    kill "$simulator" 2>/dev/null || true
    wait "$simulator" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

for _ in $(seq 300); do
    port_taken && break
    if ! kill -0 "$simulator" 2>/dev/null; then
        echo "soak.sh: the simulator ended:" >&2
        cat "$work/stdout.txt" >&2
        exit 1
    fi
    sleep 0.1
done
port_taken || { echo "soak.sh: the simulator never listened" >&2; exit 1; }

echo "soak.sh: simulator pid $simulator, build $BUILD, $(nproc) processors"
"$BUILD/bin/soak_driver" "$simulator" "$SOAK_SECONDS" 5 30
