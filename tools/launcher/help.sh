# Sourced by ./orvex: the usage of the launcher and of each of its commands.

# The commands, one line each, on standard output.
usage() {
    cat <<USAGE
usage: ./orvex COMMAND [ARGUMENTS]   (commands build what they need first)
  setup [--bench]             install the Debian packages needed, then configure and build
                              (--bench: also what the benchmarks compare against)
  test [--no-windows] [--no-web]
                              build both configurations, run every test (and the Windows
                              build under wine unless --no-windows, the web page in headless
                              Chromium unless --no-web), then fuzz briefly
  fuzz [SECONDS]              build the fuzz targets and run each for SECONDS (default 60)
  shell                       start the interpreter's interactive shell
  sim [OPTIONS]               start the simulator on the shipped track (man OrvexSimulator)
  run SCRIPT [--for S] [--shot F] [--headless] [--force]
                              check SCRIPT, then run it, starting a simulator when none runs
  demo [--for S] [--shot F]   run examples/demo.txt the same way
  package                     build build/orvex_VERSION_ARCH.deb
  windows                     build the Windows programs and build-windows/orvex-VERSION-windows-x64.zip
  web [--serve [PORT]]        build the web page in build-web/ (docs/web.md); --serve also
                              serves it on http://127.0.0.1:PORT/ (default 8000)
  grade [--exercise NAME] SCRIPT... | grade --class DIR
                              grade scripts against an exercise of exercises/, or a class
                              folder of them (see docs/exercises.md; --help of OrvexGrader
                              for the options)
  replay RECORD               play a run record in the simulator's window
  help [COMMAND]              show this list, or the usage of COMMAND (also COMMAND --help)
--for S ends a run after S seconds; --shot F names its screenshot (else build/NAME-TIME.png);
--headless runs a simulator of its own without a window, on a free port, in lockstep, as fast
as the script goes; --force runs a script whose check found an error.
USAGE
}

# The usage of one command ($1), on standard output; false for an unknown command.
command_usage() {
    case "$1" in
        setup) cat <<'USAGE' ;;
usage: ./orvex setup [--bench]
Installs the Debian packages the project needs (with sudo when not run as root), then
configures and builds the normal configuration in build/.
  --bench    also install what the peer and interpreter benchmarks compare against
USAGE
        test) cat <<'USAGE' ;;
usage: ./orvex test [--no-windows] [--no-web]
Builds the normal and the sanitizer configurations and runs every test of both (under a
virtual X server when there is no display), then the Windows build under wine, then each
fuzz target for a short while (60 s each when CI=true). The web page is built first and its
tests run in headless Chromium with the normal tests. Exit status 1 when any of it failed.
  --no-windows   leave out the Windows build and its tests
  --no-web       leave out the web page and its tests
USAGE
        fuzz) cat <<'USAGE' ;;
usage: ./orvex fuzz [SECONDS]
Builds the fuzz targets with clang in build-fuzz/ and runs them all at once, each for
SECONDS (default 60).
USAGE
        shell) cat <<'USAGE' ;;
usage: ./orvex shell
Builds the interpreter when needed and starts its interactive shell in the current folder:
type statements, "exit" or Ctrl-D ends it (docs/language.md).
USAGE
        sim) cat <<'USAGE' ;;
usage: ./orvex sim [OPTION]...
Builds the simulator when needed and starts it with its window on the shipped track. The
options go to OrvexSimulator: ./orvex sim --help lists them (man OrvexSimulator).
USAGE
        run) cat <<'USAGE' ;;
usage: ./orvex run SCRIPT [--for S] [--shot F] [--headless] [--force]
Checks SCRIPT (OrvexInterpreter --check) and shows what the check found, then runs it in its
own folder against the simulator on port 50010, starting one on the shipped track when none
runs. A check that finds an error (parentheses or quotes that do not pair up, a file that
cannot be read) stops it before it runs; warnings do not. Without a display everything runs
under a virtual X server and ends with a screenshot of the window.
  --for S      end the run after S seconds
  --shot F     save the screenshot to F (default: a new build/NAME-DATE-TIME.png)
  --headless   a simulator of its own without a window, on a free port, in lockstep, as
               fast as the script goes
  --force      run the script even when its check found an error
Exit status: the interpreter's (1 when the script could not be opened or stopped with an
error); 1 when the check found an error or the simulator did not start; 2 for a wrong
command line (docs/exit-codes.md).
USAGE
        demo) cat <<'USAGE' ;;
usage: ./orvex demo [--for S] [--shot F] [--headless] [--force]
Runs examples/demo.txt as ./orvex run does (./orvex run --help); without a display it stops
after 20 seconds and saves a screenshot.
USAGE
        package) cat <<'USAGE' ;;
usage: ./orvex package
Builds the programs, the module and the grader and packs them with the track, the examples,
the exercises, the Python client, the documents and the man pages into
build/orvex_VERSION_ARCH.deb; install it with: sudo apt install ./build/orvex_*.deb
USAGE
        windows) cat <<'USAGE' ;;
usage: ./orvex windows
Builds the Windows programs with mingw-w64 in build-windows/ and packs them, with the data,
the examples, the exercises, the Python client and a quick start, into
build-windows/orvex-VERSION-windows-x64.zip (docs/windows.md).
USAGE
        web) cat <<'USAGE' ;;
usage: ./orvex web [--serve [PORT]]
Builds the web page (the simulator and the interpreter as WebAssembly) into build-web/,
installing Emscripten first; --serve then serves build-web/ on 127.0.0.1 (port 8000 unless
PORT is given) until Ctrl-C (docs/web.md).
USAGE
        grade) cat <<'USAGE' ;;
usage: ./orvex grade [--exercise NAME|DIR] [OPTION]... SCRIPT...
       ./orvex grade --class DIR [OPTION]...
Grades scripts against an exercise with OrvexGrader; NAME is a folder of exercises/. With
--class, DIR holds a folder per exercise, named after it, with the students' scripts, and
one call grades them all. ./orvex grade --help lists the grader's options
(docs/exercises.md).
USAGE
        replay) cat <<'USAGE' ;;
usage: ./orvex replay RECORD
Plays a run record (of ./orvex grade or OrvexSimulator --record) in the simulator's window.
USAGE
        help) cat <<'USAGE' ;;
usage: ./orvex help [COMMAND]
Lists the commands of the launcher, or shows the usage of COMMAND.
USAGE
        *) return 1 ;;
    esac
}

# ./orvex help [COMMAND]
cmd_help() {
    [ $# -le 1 ] || usage_error "'help' takes at most one command, got '$*'"
    if [ $# -eq 0 ]; then
        usage
    elif ! command_usage "$1"; then
        usage_error "unknown command '$1'"
    fi
}
