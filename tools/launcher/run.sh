# Sourced by ./orvex: the commands that start the programs for a person (run, demo, grade,
# replay), with what they share: finding the programs, watching the simulator, screenshots.

# The programs for `run` and `demo`: those in ORVEX_BIN_DIR when it is set (nothing is installed
# or built then; the tests use it), else build/bin after installing and building what is missing.
find_programs() {
    if [ -n "${ORVEX_BIN_DIR:-}" ]; then
        BIN="$ORVEX_BIN_DIR"
        return 0
    fi
    ensure_packages
    build_preset default OrvexSimulator OrvexInterpreter OrvexModule
    BIN="$ROOT/build/bin"
}

# True while a program listens on TCP port 50010 (hex C35A). Read from the kernel's socket
# table, so no connection is made to a running simulator.
simulator_listening() {
    local table
    for table in /proc/net/tcp /proc/net/tcp6; do
        [ -r "$table" ] || continue
        if awk 'NR > 1 && $4 == "0A" && $2 ~ /:C35A$/ { found = 1 } END { exit !found }' "$table"; then
            return 0
        fi
    done
    return 1
}

# A path given on the command line, made absolute against the directory ./orvex was started in.
absolute_path() {
    case "$1" in
        /*) printf '%s\n' "$1" ;;
        *) printf '%s\n' "${OLDPWD:-$ROOT}/$1" ;;
    esac
}

# Processes started by `run` and `demo`; stopped by process id when the command ends.
STARTED_PIDS=()
# The output file of the simulator `run` started, if any.
SIM_LOG=""

# Names the simulator's output file when a run did not end cleanly (it is still there).
keep_simulator_log() {
    if [ -n "$SIM_LOG" ] && [ -e "$SIM_LOG" ]; then
        log "the simulator's output is kept in $SIM_LOG"
    fi
}

# Ends process $1: SIGTERM, then SIGKILL when it still runs 2 s later.
stop_pid() {
    local pid="$1" i
    kill "$pid" 2>/dev/null || return 0
    for i in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.02
    done
    kill -9 "$pid" 2>/dev/null || true
}

stop_started() {
    local pid
    for pid in "${STARTED_PIDS[@]}"; do
        stop_pid "$pid"
    done
    STARTED_PIDS=()
}

# A new file name for a screenshot of SCRIPT's run: build/NAME-DATE-TIME.png, with a number
# added when that file exists already.
screenshot_name() {
    local base n=2
    base="$ROOT/build/$(basename "$1" .txt)-$(date +%Y%m%d-%H%M%S)"
    local name="$base.png"
    while [ -e "$name" ]; do
        name="$base-$n.png"
        n=$((n + 1))
    done
    printf '%s\n' "$name"
}

# Saves a PNG picture of the simulator window to $1; false when there is no window to take.
save_screenshot() {
    local out="$1" dump
    mkdir -p "$(dirname "$out")"
    dump="$(mktemp "${TMPDIR:-/tmp}/orvex-window.XXXXXX")"
    if xwd -silent -name Orvex -out "$dump" 2>/dev/null && convert "xwd:$dump" "png:$out"; then
        rm -f "$dump"
        log "screenshot of the simulator window: $out"
        return 0
    fi
    rm -f "$dump"
    log "could not take a screenshot of the simulator window"
    return 1
}

# The checker's findings (OrvexInterpreter --check) that are errors: parentheses or quotes
# that do not pair up, after which the file does not split into the statements written (the
# checker itself looks no further then), and a file that cannot be read. Everything else it
# reports (unknown commands, variables never created, wrong numbers of arguments, a
# parenthesis between quotes) is a warning: that statement fails or reads NULL, the rest
# runs as written.
CHECK_ERRORS=": ('\(' is never closed|'\)' has no matching '\('|'\"' is not closed( on its line)?|cannot be read)\$"

# Checks SCRIPT ($1) with the checker and shows what it found on standard error. When a
# finding is an error (CHECK_ERRORS) the launcher ends with 1 before anything runs, unless
# $2 (--force) is set; warnings never stop it.
check_script() {
    local script="$1" force="$2" findings status=0 name
    findings="$("$BIN/OrvexInterpreter" --check "$script")" || status=$?
    [ -z "$findings" ] || printf '%s\n' "$findings" >&2
    [ "$status" -ne 0 ] || return 0
    name="$(basename "$script")"
    if ! grep -qE "$CHECK_ERRORS" <<<"$findings"; then
        log "the checker found something in $name (see above); running it anyway"
    elif [ -n "$force" ]; then
        log "the checker found errors in $name (see above); running it anyway (--force)"
    else
        log "the checker found errors in $name (see above): not running it (--force runs it anyway)"
        exit 1
    fi
}

# ./orvex run SCRIPT [--for SECONDS] [--shot FILE] [--headless] [--force]: checks SCRIPT
# (check_script: an error stops it unless --force), then runs it in the interpreter, in the
# script's own folder, against the simulator on port 50010, starting one on the shipped track
# when none is running. The exit status is the interpreter's (1 when the script stopped with
# an error), or 1 when the launcher could not run it.
# With a display, a simulator started here stays until Escape closes its window. Without one,
# everything runs under Xvfb and ends with the script (or after SECONDS) with a screenshot.
# --for ends the run after SECONDS; --shot saves the screenshot to FILE (default: a new
# build/NAME-DATE-TIME.png). The simulator's output goes to a temporary file, which is removed
# when the run ends cleanly and named otherwise.
cmd_run() {
    local script="" limit="" shot="" windowless="" force=""
    while [ $# -gt 0 ]; do
        case "$1" in
            --for) check_seconds --for "${2:-}" "$#"; limit="$2"; shift 2 ;;
            --shot)
                [ $# -ge 2 ] && [ -n "$2" ] || usage_error "--shot needs a file name"
                shot="$2"
                shift 2
                ;;
            --headless) windowless=1; shift ;;
            --force) force=1; shift ;;
            -*) usage_error "unknown option '$1'" ;;
            *)
                [ -z "$script" ] || usage_error "one script at a time: got '$script' and '$1'"
                script="$1"
                shift
                ;;
        esac
    done
    if [ -z "$script" ]; then
        log "run needs a script to run: ./orvex run SCRIPT (try: ./orvex run examples/square.txt)"
        exit 2
    fi
    if [ ! -f "$(absolute_path "$script")" ]; then
        log "no such script: '${script}' (try: ./orvex run examples/square.txt)"
        exit 2
    fi
    script="$(absolute_path "$script")"
    [ -z "$shot" ] || shot="$(absolute_path "$shot")"
    [ -n "$limit" ] || limit="${RUN_HEADLESS_LIMIT:-}"
    find_programs
    # Mistakes the checker finds are shown first. (Without a display the run starts again
    # under Xvfb; the check is made there.)
    if [ -n "${DISPLAY:-}" ] || [ -n "$windowless" ]; then
        check_script "$script" "$force"
    fi
    if [ -n "$windowless" ]; then
        run_headless "$script" "$limit"
        return
    fi
    if [ -z "${DISPLAY:-}" ]; then
        [ -n "$shot" ] || shot="$(screenshot_name "$script")"
        log "no display: running under a virtual X server${limit:+ for $limit seconds}"
        exec xvfb-run -a -s "-screen 0 1024x768x24" env ORVEX_BIN_DIR="$BIN" ORVEX_HEADLESS=1 \
            "$ROOT/orvex" run "$script" ${limit:+--for "$limit"} --shot "$shot" ${force:+--force}
    fi
    local headless="${ORVEX_HEADLESS:-}" sim_pid="" interp_pid="" status=0 sim_lost=""
    local script_status=0 stopped=""
    SIM_LOG=""
    trap 'stop_started; keep_simulator_log' EXIT
    trap 'exit 130' INT TERM
    if simulator_listening; then
        log "using the simulator that already runs on port 50010"
    else
        SIM_LOG="$(mktemp "${TMPDIR:-/tmp}/orvex-simulator.XXXXXX")"
        (cd "$ROOT/assets" && exec "$BIN/OrvexSimulator") >"$SIM_LOG" 2>&1 &
        sim_pid=$!
        STARTED_PIDS+=("$sim_pid")
        local waited=0
        until simulator_listening; do
            if ! kill -0 "$sim_pid" 2>/dev/null || [ "$waited" -ge 200 ]; then
                log "the simulator did not start"
                exit 1
            fi
            sleep 0.1
            waited=$((waited + 1))
        done
        # Robots move by the frame rate of the last whole second, which the simulator knows
        # only after its first two calendar seconds.
        sleep 2
        log "simulator started on the shipped track (process $sim_pid)"
        log "its output goes to $SIM_LOG (removed when the run ends cleanly)"
    fi
    local began=$SECONDS
    # The script runs in its own folder, so that "file" finds the scripts beside it; from a
    # terminal it keeps that terminal as its keyboard (user.input, kbhit). Line buffering
    # shows the script's lines as they come; stdbuf works by preloading a library, which a
    # sanitizer build must be told to accept.
    local keyboard=/dev/null
    [ -t 0 ] && keyboard=/dev/tty
    (cd "$(dirname "$script")" &&
        exec env ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
            stdbuf -oL "$BIN/OrvexInterpreter" --run "$(basename "$script")" <"$keyboard") &
    interp_pid=$!
    STARTED_PIDS+=("$interp_pid")
    while kill -0 "$interp_pid" 2>/dev/null; do
        if [ -n "$sim_pid" ] && ! kill -0 "$sim_pid" 2>/dev/null; then
            log "the simulator was closed; stopping the script"
            sim_lost=1
            stopped=1
            break
        fi
        if [ -n "$limit" ] && [ $((SECONDS - began)) -ge "$limit" ]; then
            log "$limit seconds are up; stopping the script"
            stopped=1
            break
        fi
        sleep 0.2
    done
    stop_pid "$interp_pid"
    # A script that ended by itself gives its exit status; one stopped here counts as ended
    # cleanly, as in a headless run.
    wait "$interp_pid" 2>/dev/null || script_status=$?
    [ -z "$stopped" ] || script_status=0
    sleep 0.2
    if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
        if [ -n "$shot" ] || [ -n "$headless" ]; then
            save_screenshot "${shot:-$(screenshot_name "$script")}" || status=1
        fi
        if [ -z "$headless" ] && [ -z "$limit" ]; then
            log "the script has ended; press Escape in the simulator window to close it"
            while kill -0 "$sim_pid" 2>/dev/null; do
                sleep 0.3
            done
        fi
    fi
    stop_started
    if [ "$status" -eq 0 ] && [ -z "$sim_lost" ] && [ -n "$SIM_LOG" ] &&
        script_ended_cleanly "$script_status"; then
        rm -f "$SIM_LOG"
    fi
    [ "$status" -ne 0 ] || status="$script_status"
    return "$status"
}

# True for an interpreter's exit status ($1) after which the simulator's output is of no
# use: 0, or 1 for a script that stopped with an error (its own failure, shown by itself).
script_ended_cleanly() {
    [ "$1" -eq 0 ] || [ "$1" -eq 1 ]
}

# Runs SCRIPT (an absolute path) against a simulator of its own without a window, on a free
# port, in lockstep and as fast as the script's requests come (each request gets one frame of
# 1/50 s, so the result does not depend on the machine); stops after LIMIT seconds when one
# is given. The exit status is the
# interpreter's, or 1 when the simulator does not start.
run_headless() {
    local script="$1" limit="$2" sim_log sim_status sim_pid port="" waited=0 status=0 alive
    sim_log="$(mktemp "${TMPDIR:-/tmp}/orvex-simulator.XXXXXX")"
    SIM_LOG="$sim_log"
    trap 'stop_started; keep_simulator_log' EXIT
    trap 'exit 130' INT TERM
    # The port comes from the simulator's status channel, descriptor 3 into a file of its own
    # (a file, not a pipe: nothing here reads on once the simulator is ready).
    sim_status="$(mktemp "${TMPDIR:-/tmp}/orvex-status.XXXXXX")"
    (cd "$ROOT/assets" &&
        exec "$BIN/OrvexSimulator" --headless --port 0 --lockstep --speed max --status 3) \
        >"$sim_log" 2>&1 3>"$sim_status" &
    sim_pid=$!
    STARTED_PIDS+=("$sim_pid")
    until [ -n "$port" ]; do
        # Whether it still runs is asked before the file is read, so that a ready event
        # written just before it ended is not missed.
        alive=1
        kill -0 "$sim_pid" 2>/dev/null || alive=""
        # Ready: the track is loaded, so a script can be served.
        if grep '^{"event":"ready"' "$sim_status" >/dev/null; then
            port="$(sed -n 's/^{"event":"listening","port":\([0-9]*\)}$/\1/p' "$sim_status")"
        fi
        if [ -z "$port" ] && { [ -z "$alive" ] || [ "$waited" -ge 1500 ]; }; then
            rm -f "$sim_status"
            log "the simulator did not start"
            exit 1
        fi
        [ -n "$port" ] || { sleep 0.02; waited=$((waited + 1)); }
    done
    rm -f "$sim_status"  # the simulator writes on into the removed file; nothing reads it
    log "simulator started without a window on port $port, in lockstep (process $sim_pid)"
    log "its output goes to $sim_log (removed when the run ends cleanly)"
    # As in a window run: the script's own folder, the terminal as its keyboard.
    local keyboard=/dev/null
    [ -t 0 ] && keyboard=/dev/tty
    (cd "$(dirname "$script")" &&
        ORVEX_PORT="$port" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
            exec ${limit:+timeout "$limit"} stdbuf -oL "$BIN/OrvexInterpreter" \
            --run "$(basename "$script")" <"$keyboard") ||
        status=$?
    if [ "$status" -eq 124 ]; then
        log "$limit seconds are up; stopping the script"
        status=0
    fi
    stop_started
    ! script_ended_cleanly "$status" || rm -f "$sim_log"
    return "$status"
}

# ./orvex grade [--exercise NAME|DIR] [OPTION]... SCRIPT...: grades scripts against an exercise
# with the grader (OrvexGrader --help lists the options); NAME is a folder of exercises/. Paths
# are taken as given from the directory ./orvex was started in.
cmd_grade() {
    local args=() bin="$ROOT/build/bin"
    while [ $# -gt 0 ]; do
        if [ "$1" = --exercise ] && [ $# -gt 1 ] && [ ! -d "$(absolute_path "$2")" ] &&
            [ -d "$ROOT/exercises/$2" ]; then
            args+=(--exercise "$ROOT/exercises/$2")
            shift 2
            continue
        fi
        args+=("$1")
        shift
    done
    if [ -n "${ORVEX_BIN_DIR:-}" ]; then
        bin="$ORVEX_BIN_DIR"
    else
        ensure_packages
        build_preset default OrvexGrader OrvexSimulator OrvexInterpreter
    fi
    cd "${OLDPWD:-$ROOT}"
    exec "$bin/OrvexGrader" --robots "$ROOT/assets/data/Robot" "${args[@]}"
}

# ./orvex replay RECORD: plays a run record (of ./orvex grade or OrvexSimulator --record) in
# the simulator's window.
cmd_replay() {
    local record="${1:-}"
    if [ -z "$record" ] || [ ! -f "$(absolute_path "$record")" ]; then
        usage_error "no such record: '${record}' (try: ./orvex replay grading/solution.rec)"
    fi
    record="$(absolute_path "$record")"
    find_programs
    exec "$BIN/OrvexSimulator" --replay "$record"
}

# ./orvex demo [--for SECONDS] [--shot FILE]: runs examples/demo.txt as `run` does; without a
# display it stops after 20 seconds.
cmd_demo() {
    [ -n "${DISPLAY:-}" ] || RUN_HEADLESS_LIMIT=20
    cmd_run "$ROOT/examples/demo.txt" "$@"
}
