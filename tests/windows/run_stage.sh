#!/usr/bin/env bash
# The Windows stage: the Windows programs of WINDOWS_BUILD (default build-windows) under wine.
#   tests/windows/run_stage.sh [WINDOWS_BUILD [LINUX_BIN]]
# 1. the unit tests of the Windows build, through CTest (which runs them with wine);
# 2. end to end, against the Windows simulator without a window: the Windows interpreter, the
#    Windows module shell with OrvexModule.dll loaded, the Linux interpreter of LINUX_BIN
#    (default build/bin; skipped when it is not built) and the Python client; start-up
#    failures; the unpacked package, its files for Windows users and its "Run example.bat";
# 3. the Windows simulator's window under Xvfb, its picture compared with the Linux
#    simulator's window of the same scene.
# Exit status 0 when every check passed.
#
# Everything runs inside a private network namespace with a virtual X server and a wine
# server of its own: the wine server creates the programs' sockets, so one started elsewhere
# would serve them from another network, and a wine session started without a display
# cannot open windows later. Nothing here reaches beyond 127.0.0.1 of that namespace.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
WIN_BUILD="$(cd "${1:-$ROOT/build-windows}" && pwd)"
LINUX_BIN="${2:-$ROOT/build/bin}"
WIN_BIN="$WIN_BUILD/bin"

log() { printf 'windows stage: %s\n' "$*" >&2; }

if [ -z "${ORVEX_WINDOWS_STAGE_INSIDE:-}" ]; then
    for tool in wine wineserver Xvfb xwd convert compare unshare ip; do
        command -v "$tool" >/dev/null || { log "missing $tool"; exit 2; }
    done
    # One stage at a time per wine prefix.
    exec flock "$WIN_BUILD" unshare --net env ORVEX_WINDOWS_STAGE_INSIDE=1 "$0" "$WIN_BUILD" "$LINUX_BIN"
fi

ip link set lo up

WORK="$(mktemp -d "${TMPDIR:-/tmp}/orvex-windows-stage.XXXXXX")"
export WINEPREFIX="$WIN_BUILD/wineprefix"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="  # no offers to install .NET or Gecko
export ORVEX_NO_MESSAGE_BOX=1
XVFB_PID=""

finish() {
    local status=$?
    wineserver -k 2>/dev/null || true
    [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK"
    exit "$status"
}
trap finish EXIT

# The virtual X server first: wine's session must see a display from its start.
exec 3>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
exec 3>&-
for _ in $(seq 100); do
    [ -s "$WORK/display" ] && break
    sleep 0.1
done
export DISPLAY=":$(head -n1 "$WORK/display")"

# A persistent wine server and a booted prefix, with their output closed: wine's helper
# processes would otherwise hold CTest's output pipes open and it would never end.
began=$SECONDS
mkdir -p "$WINEPREFIX"
if ! wineserver -p </dev/null >/dev/null 2>&1 || ! wineboot -i </dev/null >/dev/null 2>&1; then
    log "wine did not start in $WINEPREFIX"
    exit 1
fi
log "wine is ready after $((SECONDS - began)) s (display $DISPLAY)"

FAILED=()
PASSED=0
check() {
    local name="$1"
    shift
    if "$@" >"$WORK/$name.log" 2>&1; then
        log "passed: $name"
        PASSED=$((PASSED + 1))
    else
        log "FAILED: $name; its output:"
        sed 's/^/    /' "$WORK/$name.log" >&2
        FAILED+=("$name")
    fi
}

# --- 1. unit tests -------------------------------------------------------------------------
unit_tests() {
    ctest --test-dir "$WIN_BUILD" --output-on-failure -j "$(nproc)" --timeout 120
}
check unit-tests unit_tests
log "$(grep -h 'tests passed' "$WORK/unit-tests.log" || true)"

# --- 2. end to end without a window --------------------------------------------------------

# A copy of the shipped data in DIR, where a simulator finds Data/Track and data/Robot.
make_data_folder() {
    mkdir -p "$1"
    cp -r "$ROOT/assets/." "$1/"
}

# Starts the Windows simulator without a window in DIR with OPTIONS...; sets SIM_PID and
# SIM_PORT. Its standard output is DIR/simulator.log.
start_headless() {
    local dir="$1"
    shift
    (cd "$dir" && exec wine "$WIN_BIN/OrvexSimulator.exe" --headless --port 0 "$@") \
        >"$dir/simulator.log" 2>&1 &
    SIM_PID=$!
    SIM_PORT=""
    local waited=0
    until [ -n "$SIM_PORT" ]; do
        # Windows programs end their lines with "\r\n".
        SIM_PORT="$(sed -n '1s/^Listening on port \([0-9]*\)\r\?$/\1/p' "$dir/simulator.log")"
        if [ -z "$SIM_PORT" ]; then
            if ! kill -0 "$SIM_PID" 2>/dev/null || [ "$waited" -ge 300 ]; then
                echo "the simulator did not start:"
                cat "$dir/simulator.log"
                return 1
            fi
            sleep 0.1
            waited=$((waited + 1))
        fi
    done
}

# Waits up to 60 s for the simulator started last to end by itself; its exit status.
wait_simulator() {
    local waited=0
    while kill -0 "$SIM_PID" 2>/dev/null; do
        if [ "$waited" -ge 600 ]; then
            kill "$SIM_PID" 2>/dev/null || true
            echo "the simulator did not end"
            return 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    wait "$SIM_PID"
}

# Runs the square example with INTERPRETER... (a command) against a simulator of its own in
# lockstep that ends with the script's disconnect; checks the script's end and the final
# state the simulator wrote.
square_against_windows_simulator() {
    local dir="$WORK/$1"
    shift
    make_data_folder "$dir"
    start_headless "$dir" --lockstep --speed max --end-on-disconnect --state state.json
    printf 'file "%s"\nexit\n' "square.txt" >"$dir/input.txt"
    cp "$ROOT/examples/square.txt" "$dir/"
    (cd "$dir" && ORVEX_PORT="$SIM_PORT" timeout 120 "$@" <input.txt) | tr -d '\r' | tee "$dir/out.txt"
    wait_simulator
    grep -q '^square: done' "$dir/out.txt"
    grep -q '"robots"' "$dir/state.json"
    grep -q 'Client connected, ID = 0' "$dir/simulator.log"
}

check windows-interpreter-drives-windows-simulator \
    square_against_windows_simulator win-win wine "$WIN_BIN/OrvexInterpreter.exe"

if [ -x "$LINUX_BIN/OrvexInterpreter" ]; then
    check linux-interpreter-drives-windows-simulator \
        square_against_windows_simulator linux-win "$LINUX_BIN/OrvexInterpreter"
else
    log "skipped: the Linux interpreter ($LINUX_BIN/OrvexInterpreter is not built)"
fi

# The Python client (clients/python) drives the square of examples/python against the
# Windows simulator.
python_client_drives_windows_simulator() {
    local dir="$WORK/python"
    make_data_folder "$dir"
    start_headless "$dir" --lockstep --speed max --end-on-disconnect --state state.json
    (cd "$dir" && ORVEX_PORT="$SIM_PORT" PYTHONPATH="$ROOT/clients/python/src" timeout 120 \
        python3 "$ROOT/examples/python/square.py")
    wait_simulator
    grep -q '"id": 0, "type": 0' "$dir/state.json"
}
if [ -d "$ROOT/clients/python/src" ] && command -v python3 >/dev/null; then
    check python-client-drives-windows-simulator python_client_drives_windows_simulator
fi

# The module shell has no robot commands of its own: they come from OrvexModule.dll, loaded
# by its bare name (the ".dll" is added) from the shell's own folder. An error thrown inside
# the DLL is caught by the shell, and the robot moves in the Windows simulator.
module_dll_drives_windows_simulator() {
    local dir="$WORK/module"
    make_data_folder "$dir"
    start_headless "$dir" --lockstep --speed max --end-on-disconnect --state state.json
    cat >"$dir/input.txt" <<SCRIPT
load_module OrvexModule
orvex::connect 0
orvex::add_robot bob 0
orvex::add_sensor bob IR front 0.5 0.0
orvex::move_command bob (string fast)
orvex::move_command bob 1
orvex::poll_sensors bob
orvex::poll_sensors bob
orvex::disconnect 0
exit
SCRIPT
    (cd "$dir" && ORVEX_PORT="$SIM_PORT" timeout 60 wine "$WIN_BIN/orvex_module_shell.exe" \
        <input.txt) | tr -d '\r' | tee "$dir/out.txt"
    wait_simulator
    # connect, add_robot, add_sensor, move_command and both polls answer 1; the bad move
    # code's error comes from inside the DLL.
    [ "$(grep -c '^Integer (vesk::interpreter)temp = 1$' "$dir/out.txt")" -eq 6 ]
    grep -q '^Error: getInteger' "$dir/out.txt"
    grep -q '"id": 0, "type": 0' "$dir/state.json"
}
check module-dll-drives-windows-simulator module_dll_drives_windows_simulator

# Start-up failures: a missing track and a port in use end the program with exit code 1 and
# one line on standard error naming the file or the port, as on Linux.
startup_failures() {
    local dir="$WORK/failures" status=0
    mkdir -p "$dir"
    (cd "$dir" && wine "$WIN_BIN/OrvexSimulator.exe" --headless --port 0 --frames 1) \
        >"$dir/out.txt" 2>"$dir/err.txt" || status=$?
    tr -d '\r' <"$dir/err.txt"
    [ "$status" -eq 1 ] && grep -q 'track1.txt' "$dir/err.txt"
    make_data_folder "$dir/taken"
    start_headless "$dir/taken" --seconds 20
    status=0
    (cd "$dir/taken" && wine "$WIN_BIN/OrvexSimulator.exe" --headless --port "$SIM_PORT" \
        --frames 1) >"$dir/out2.txt" 2>"$dir/err2.txt" || status=$?
    kill "$SIM_PID" 2>/dev/null || true
    tr -d '\r' <"$dir/err2.txt"
    [ "$status" -eq 1 ] && grep -q "$SIM_PORT" "$dir/err2.txt"
}
check startup-failures startup_failures

# The package of ./orvex windows (ORVEX_WINDOWS_ZIP), unpacked into a folder with a blank in
# its name: its simulator finds its track and robots there, and its interpreter, started there,
# runs the packed square example and loads the packed OrvexModule.dll by its bare name.
package_runs_where_unpacked() {
    local dir="$WORK/un packed" folder
    mkdir -p "$dir"
    unzip -q "$ORVEX_WINDOWS_ZIP" -d "$dir"
    folder="$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n1)"
    (cd "$folder" && exec wine ./OrvexSimulator.exe --headless --port 0 --lockstep \
        --speed max --end-on-disconnect) >"$WORK/package-simulator.log" 2>&1 &
    SIM_PID=$!
    SIM_PORT=""
    for _ in $(seq 300); do
        SIM_PORT="$(sed -n '1s/^Listening on port \([0-9]*\)\r\?$/\1/p' "$WORK/package-simulator.log")"
        [ -n "$SIM_PORT" ] && break
        sleep 0.1
    done
    printf 'load_module OrvexModule\nfile "examples\\square.txt"\nexit\n' |
        (cd "$folder" && ORVEX_PORT="$SIM_PORT" timeout 120 wine ./OrvexInterpreter.exe) |
        tr -d '\r' | tee "$WORK/package-out.txt"
    wait_simulator
    grep -q '^square: done' "$WORK/package-out.txt"
    ! grep -q 'Cannot load module' "$WORK/package-out.txt"
}

# Unpacks the package into a new folder named $1 under WORK; sets PACKAGE to the folder it
# holds.
unpack_package() {
    local dir="$WORK/$1"
    mkdir -p "$dir"
    unzip -q "$ORVEX_WINDOWS_ZIP" -d "$dir"
    PACKAGE="$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n1)"
}

# The package's files for Windows users: the quick start and the .bat files end every line
# in CR LF, each program a .bat file starts is in the package, the quick start names every
# file and folder at the top of the package, the Python client is there, and the grader (not
# built for Windows) is not.
package_has_its_windows_files() {
    unpack_package files
    local file program entry status=0
    for file in START-HERE.txt Orvex.bat "Run example.bat"; do
        if [ ! -s "$PACKAGE/$file" ]; then
            echo "missing: $file"
            status=1
        elif grep -qv $'\r$' "$PACKAGE/$file" || [ "$(tail -c 1 "$PACKAGE/$file")" != "" ]; then
            echo "$file has a line that does not end in CR LF"
            status=1
        fi
    done
    for program in $(cat "$PACKAGE"/*.bat | grep -o '[A-Za-z]*\.exe' | sort -u); do
        [ -f "$PACKAGE/$program" ] || { echo "a .bat file starts $program, which is missing"; status=1; }
    done
    for entry in "$PACKAGE"/*; do
        grep -qF "$(basename "$entry")" "$PACKAGE/START-HERE.txt" ||
            { echo "START-HERE.txt does not name $(basename "$entry")"; status=1; }
    done
    [ -f "$PACKAGE/python/src/orvex/__init__.py" ] || { echo "no Python client"; status=1; }
    if find "$PACKAGE" -iname 'OrvexGrader*' | grep -q .; then
        echo "the grader is in the package"
        status=1
    fi
    return "$status"
}

# "Run example.bat" double-clicked: it lists the examples, runs the one typed by name in its
# own folder against the simulator on port 50010, and says how the script ended. The
# simulator here runs without a window; wine's tasklist lists no processes, so the .bat file
# starts a window simulator too, which finds the port taken and ends at once.
run_example_bat_runs_a_named_example() {
    unpack_package "bat file"
    (cd "$PACKAGE" && exec wine ./OrvexSimulator.exe --headless --port 50010 --lockstep \
        --speed max --end-on-disconnect) >"$WORK/bat-simulator.log" 2>&1 &
    SIM_PID=$!
    for _ in $(seq 300); do
        grep -q '^Listening on port 50010' "$WORK/bat-simulator.log" && break
        sleep 0.1
    done
    # The example's name as the console gives it; "pause" then meets the end of the input.
    printf 'square\r\n' |
        (cd "$PACKAGE" && timeout 120 wine cmd /c "Run example.bat") |
        tr -d '\r' | tee "$WORK/bat-out.txt"
    wait_simulator
    grep -q '^    square$' "$WORK/bat-out.txt"
    grep -q '^square: done' "$WORK/bat-out.txt"
    grep -q '^The script has ended\.' "$WORK/bat-out.txt"
}
if [ -n "${ORVEX_WINDOWS_ZIP:-}" ]; then
    check package-runs-where-unpacked package_runs_where_unpacked
    check package-has-its-windows-files package_has_its_windows_files
    check run-example-bat-runs-a-named-example run_example_bat_runs_a_named_example
fi

# --- 3. the window -------------------------------------------------------------------------

# The big-endian int32 $1 as printf escapes.
int32_escapes() {
    printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 >> 24 & 255)) $(($1 >> 16 & 255)) \
        $(($1 >> 8 & 255)) $(($1 & 255))
}

# Sends one Say request (robot $2, text $3 of letters, digits and blanks) to the simulator on
# port $1 over a connection of its own.
send_say() {
    local port="$1" robot="$2" text="$3"
    local frame
    frame="\\x14$(int32_escapes $((11 + ${#text})))$(printf '%s' "$text" | rev)"
    frame+="$(printf '\\x%02x' "${#text}")$(int32_escapes "$robot")\\x02"
    exec 5<>"/dev/tcp/127.0.0.1/$port"
    # shellcheck disable=SC2059
    printf "$frame" >&5
    sleep 1
    exec 5>&-
}

# The id of the 640 x 480 X window named Orvex, waiting up to 60 s while process $1 runs.
find_window() {
    local pid="$1" id="" waited=0
    until [ -n "$id" ]; do
        id="$(xwininfo -root -tree 2>/dev/null |
            awk '/"Orvex"/ && / 640x480\+/ { print $1; exit }')"
        if [ -z "$id" ]; then
            if ! kill -0 "$pid" 2>/dev/null || [ "$waited" -ge 600 ]; then
                echo "no 640 x 480 window named Orvex" >&2
                return 1
            fi
            sleep 0.1
            waited=$((waited + 1))
        fi
    done
    printf '%s\n' "$id"
}

# One scene in the window of the simulator program "$@" run in folder $1, saved as PNG $2:
# the shipped track with seed 1, two robots standing where the seed puts them, one with an
# infra-red sensor, and a text said by the first (drawn with the message font).
shoot_scene() {
    local dir="$1" out="$2" id controller status=0
    shift 2
    make_data_folder "$dir"
    cp "$ROOT/tests/windows/scene.txt" "$dir/"
    (cd "$dir" && exec "$@" --port 0 --seed 1 --seconds 60) >"$dir/simulator.log" 2>&1 &
    SIM_PID=$!
    SIM_PORT=""
    for _ in $(seq 300); do
        SIM_PORT="$(sed -n '1s/^Listening on port \([0-9]*\)\r\?$/\1/p' "$dir/simulator.log")"
        [ -n "$SIM_PORT" ] && break
        sleep 0.1
    done
    id="$(find_window "$SIM_PID")" || status=1
    if [ "$status" -eq 0 ]; then
        (cd "$dir" && printf 'file "scene.txt"\nexit\n' |
            ORVEX_PORT="$SIM_PORT" exec stdbuf -oL "$CONTROLLER" >scene.out 2>&1) &
        controller=$!
        for _ in $(seq 100); do
            grep -q 'scene: ready' "$dir/scene.out" 2>/dev/null && break
            sleep 0.1
        done
        grep -q 'scene: ready' "$dir/scene.out" || status=1
        send_say "$SIM_PORT" 0 "Orvex 0123 ABC xyz"
        sleep 1
        xwd -silent -id "$id" -out "$dir/window.xwd"
        convert "xwd:$dir/window.xwd" -crop 640x480+0+0 +repage "png:$out" || status=1
        kill "$controller" 2>/dev/null || true
    fi
    kill "$SIM_PID" 2>/dev/null || true
    wait "$SIM_PID" 2>/dev/null || true
    return "$status"
}

# The same scene in the Windows window and in the Linux window: the pictures may differ in no
# more than 1 % of their pixels (rounding of the rasteriser).
window_matches_linux() {
    local dir="$WORK/window" differing
    shoot_scene "$dir/windows" "$dir/windows.png" wine "$WIN_BIN/OrvexSimulator.exe"
    shoot_scene "$dir/linux" "$dir/linux.png" "$LINUX_BIN/OrvexSimulator"
    mkdir -p "$WIN_BUILD/stage"
    differing="$(compare -metric AE -fuzz 10% "$dir/windows.png" "$dir/linux.png" \
        "$dir/difference.png" 2>&1 || true)"
    cp "$dir/windows.png" "$dir/linux.png" "$dir/difference.png" "$WIN_BUILD/stage/"
    echo "pixels differing: $differing of 307200 (pictures in $WIN_BUILD/stage)"
    # The scene must be there at all: text, robots and track make many lit pixels.
    [ "$(convert "$dir/windows.png" -threshold 10% -format '%[fx:int(mean*w*h)]' info:)" -gt 2000 ]
    [[ "$differing" =~ ^[0-9]+$ ]] && [ "$differing" -le 3072 ]
}

if [ -x "$LINUX_BIN/OrvexSimulator" ] && [ -x "$LINUX_BIN/OrvexInterpreter" ]; then
    CONTROLLER="$LINUX_BIN/OrvexInterpreter"
    check window-matches-linux window_matches_linux
else
    log "skipped: the window comparison (no Linux simulator and interpreter in $LINUX_BIN)"
fi

log "$PASSED checks passed, ${#FAILED[@]} failed${FAILED:+: ${FAILED[*]}}"
[ "${#FAILED[@]}" -eq 0 ]
