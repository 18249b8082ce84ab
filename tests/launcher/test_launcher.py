"""The launcher's own messages: help, wrong command lines, and how builds report."""

from __future__ import annotations

import os
import re
import subprocess
import time
from pathlib import Path

import pytest

from fakes import Checkout, write_script

COMMANDS = [
    "setup", "test", "fuzz", "shell", "sim", "run", "demo", "package", "windows", "web", "grade",
    "replay", "help",
]


@pytest.fixture
def checkout(tmp_path: Path) -> Checkout:
    return Checkout(tmp_path / "checkout")


def listed_commands(usage: str) -> list[str]:
    return re.findall(r"^  ([a-z]+)\b", usage, flags=re.MULTILINE)


@pytest.mark.parametrize("word", ["help", "--help", "-h"])
def test_help_lists_every_command_once_and_succeeds(checkout: Checkout, word: str) -> None:
    run = checkout.run(word)
    assert run.returncode == 0
    assert run.stdout.startswith("usage: ./orvex COMMAND")
    assert listed_commands(run.stdout) == COMMANDS
    assert run.stderr == ""


def test_unknown_command_is_named_before_the_usage(checkout: Checkout) -> None:
    run = checkout.run("frobnicate", "now")
    assert run.returncode == 2
    first, rest = run.stderr.split("\n", 1)
    assert first == "orvex: unknown command 'frobnicate'"
    assert listed_commands(rest) == COMMANDS
    assert run.stdout == ""


def test_no_command_says_so(checkout: Checkout) -> None:
    run = checkout.run()
    assert run.returncode == 2
    assert run.stderr.startswith("orvex: no command given\nusage: ./orvex COMMAND")


# Each wrong command line and the message it must give. None of them may get as far as
# building (the fake cmake would leave build/logs behind) or reach a shell error.
WRONG_ARGUMENTS = [
    (["run", "a.txt", "--for", "abc"], "--for needs a whole number of seconds of at least 1, not 'abc'"),
    (["run", "a.txt", "--for", "0"], "--for needs a whole number of seconds of at least 1, not '0'"),
    (["run", "a.txt", "--for", "-5"], "--for needs a whole number of seconds of at least 1, not '-5'"),
    (["run", "a.txt", "--for", "2.5"], "not '2.5'"),
    (["run", "a.txt", "--for"], "--for needs a number of seconds"),
    (["run", "a.txt", "--shot"], "--shot needs a file name"),
    (["run", "a.txt", "--shot", ""], "--shot needs a file name"),
    (["run", "a.txt", "--fast"], "unknown option '--fast'"),
    (["run", "a.txt", "b.txt"], "one script at a time: got 'a.txt' and 'b.txt'"),
    (["run"], "run needs a script to run: ./orvex run SCRIPT (try: ./orvex run examples/square.txt)"),
    (["run", "--headless"], "run needs a script to run"),
    (["help", "frobnicate"], "unknown command 'frobnicate'"),
    (["help", "run", "sim"], "'help' takes at most one command, got 'run sim'"),
    (["run", "missing.txt"], "no such script: 'missing.txt'"),
    (["demo", "--for", "soon"], "--for needs a whole number of seconds of at least 1, not 'soon'"),
    (["fuzz", "abc"], "fuzz needs a whole number of seconds of at least 1, not 'abc'"),
    (["fuzz", "10", "20"], "'fuzz' takes at most one number of seconds, got '10 20'"),
    (["setup", "now"], "'setup' takes no arguments, got 'now'"),
    (["test", "--quick"], "'test' takes no arguments, got '--quick'"),
    (["test", "--no-windows", "x"], "'test' takes no arguments, got 'x'"),
    (["shell", "x"], "'shell' takes no arguments, got 'x'"),
    (["package", "x"], "'package' takes no arguments, got 'x'"),
    (["windows", "x"], "'windows' takes no arguments, got 'x'"),
    (["test", "--no-web", "x"], "'test' takes no arguments, got 'x'"),
    (["web", "x"], "'web' takes no arguments, got 'x'"),
    (["web", "--serve", "0"], "web --serve needs a port from 1 to 65535, not '0'"),
    (["web", "--serve", "8000", "x"], "'web' takes no arguments, got 'x'"),
]


@pytest.mark.parametrize("args,message", WRONG_ARGUMENTS, ids=[" ".join(a) for a, _ in WRONG_ARGUMENTS])
def test_wrong_arguments_are_explained(checkout: Checkout, args: list[str], message: str) -> None:
    checkout.fake_cmake(lines=1, status=0)
    run = checkout.run(*args)
    assert run.returncode == 2, run.stderr
    assert run.stderr.startswith("orvex: "), run.stderr
    assert message in run.stderr.splitlines()[0]
    assert "line " not in run.stderr  # no shell error such as "line 242: [: abc: ..."
    assert not (checkout.root / "build").exists()


def test_build_shows_one_progress_line(checkout: Checkout) -> None:
    checkout.fake_cmake(lines=25, status=0)
    run = checkout.run("setup")
    assert run.returncode == 0, run.stderr
    assert run.stderr == "orvex: building the default configuration\n"
    assert "Built target" in (checkout.root / "build/logs/build-default.log").read_text()


def test_failed_build_shows_its_whole_log_and_where_it_is(checkout: Checkout) -> None:
    checkout.fake_cmake(lines=25, status=1, last_line="error: expected ';' before '}' token")
    run = checkout.run("setup")
    assert run.returncode == 1
    log = checkout.root / "build/logs/build-default.log"
    lines = run.stderr.splitlines()
    assert lines[0] == "orvex: building the default configuration"
    assert lines[-1] == f"orvex: the build failed; the full log is in {log}"
    assert lines[1:-1] == log.read_text().splitlines()
    assert "[ 106%] Built target t25" in lines
    assert "error: expected ';' before '}' token" in lines


def test_builds_started_together_run_one_at_a_time(checkout: Checkout) -> None:
    # cmake that takes a while and notes when another build ran in the same folder at once.
    calls = checkout.root.parent / "cmake-calls"
    write_script(
        checkout.tools / "cmake",
        f"""#!/bin/sh
echo "$*" >> {calls}
if [ "$1" = --preset ]; then mkdir -p build; echo cache > build/CMakeCache.txt; exit 0; fi
mkdir build/busy 2>/dev/null || echo overlap >> {calls}
sleep 0.5
mkdir -p build/bin
rmdir build/busy
""",
    )
    past = time.time() - 60
    for path in [checkout.root, *checkout.root.rglob("*")]:
        os.utime(path, (past, past), follow_symlinks=False)
    env = checkout.environment()
    launchers = [
        subprocess.Popen([str(checkout.root / "orvex"), "setup"], cwd=checkout.root, env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        for _ in range(4)
    ]
    results = [(launcher.wait(timeout=60), launcher.stderr.read()) for launcher in launchers]
    for launcher in launchers:
        launcher.stdout.close()
        launcher.stderr.close()
    assert [code for code, _ in results] == [0, 0, 0, 0], results
    # The first configures and builds; the others wait for it and find the build current.
    assert calls.read_text().splitlines() == ["--preset default", "--build --preset default -j 2"]
    waited = [err for _, err in results if "waiting for another build" in err]
    assert len(waited) == 3, results


# The commands the launcher answers itself, and the two whose programs answer --help.
OWN_HELP = [c for c in COMMANDS if c not in ("sim", "grade")]


@pytest.mark.parametrize("word", ["--help", "-h"])
@pytest.mark.parametrize("command", OWN_HELP)
def test_each_command_explains_itself_without_building(checkout: Checkout, command: str,
                                                       word: str) -> None:
    checkout.fake_cmake(lines=1, status=0)
    run = checkout.run(command, word)
    assert run.returncode == 0, run.stderr
    assert run.stdout.startswith(f"usage: ./orvex {command}"), run.stdout
    assert run.stderr == ""
    assert checkout.run("help", command).stdout == run.stdout
    # After other arguments too, even ones that would be wrong.
    assert checkout.run(command, "extra", word).stdout == run.stdout
    assert not (checkout.root / "build").exists()


@pytest.mark.parametrize("word", ["--help", "-h"])
def test_simulator_and_grader_answer_help_themselves(checkout: Checkout, word: str) -> None:
    checkout.fake_cmake(lines=1, status=0)
    for program in ["build/bin/OrvexSimulator", "fake-bin/OrvexGrader"]:
        write_script(checkout.root / program, f'#!/bin/sh\necho "{Path(program).name} got: $*"\n')
    sim = checkout.run("sim", word)
    assert sim.returncode == 0, sim.stderr
    assert sim.stdout == f"OrvexSimulator got: {word}\n"
    grade = checkout.run("grade", word)
    assert grade.returncode == 0, grade.stderr
    assert grade.stdout.startswith("OrvexGrader got: ") and grade.stdout.endswith(f" {word}\n")


def test_build_runs_only_when_something_changed(checkout: Checkout) -> None:
    # cmake that notes each call; configuring writes the cache, building writes each target
    # (or all of them) into build/bin and exits with FAKE_BUILD_STATUS.
    calls = checkout.root.parent / "cmake-calls"  # outside the checkout
    write_script(
        checkout.tools / "cmake",
        f"""#!/bin/sh
echo "$*" >> {calls}
if [ "$1" = --preset ]; then mkdir -p build; echo cache > build/CMakeCache.txt; exit 0; fi
mkdir -p build/bin
targets=$(echo "$*" | sed -n 's/.*--target //p')
for t in ${{targets:-OrvexSimulator OrvexInterpreter OrvexModule}}; do
    [ "$t" = OrvexModule ] && t=OrvexModule.so
    printf '#!/bin/sh\\necho %s ran\\n' "$t" > build/bin/$t
    chmod +x build/bin/$t
done
exit ${{FAKE_BUILD_STATUS:-0}}
""",
    )
    source = checkout.root / "engine/Step.cpp"
    source.parent.mkdir()
    source.write_text("int step;\n")
    presets = checkout.root / "CMakePresets.json"
    presets.write_text("{}\n")
    # A git checkout that ignores out/: what git ignores is no input of a build.
    subprocess.run(["git", "init", "-q", str(checkout.root)], check=True)
    (checkout.root / ".gitignore").write_text("/out/\n")
    # The checkout as a fresh clone has it: every file older than the first build.
    past = time.time() - 60
    for path in checkout.root.rglob("*"):
        os.utime(path, (past, past), follow_symlinks=False)
    os.utime(checkout.root, (past, past))

    def age(path: Path) -> None:
        os.utime(path, (past + 30, past + 30))

    def edit(path: Path) -> None:
        path.write_text(path.read_text() + "\n")

    configure = "--preset default"
    build_all = "--build --preset default -j 2"
    build_shell = build_all + " --target OrvexInterpreter OrvexModule"
    steps = [
        # (what changes first, the command, the cmake calls it makes)
        ("nothing built yet", lambda: None, ["setup"], [configure, build_all]),
        ("nothing changed", lambda: None, ["setup"], []),
        ("a build of everything covers any targets", lambda: None, ["shell"], []),
        # What grading writes into the checkout does not make the next grade build again.
        ("the grader's output", lambda: write_script(checkout.root / "grading/a.rec", ""),
         ["setup"], []),
        ("a file git ignores", lambda: write_script(checkout.root / "out/part1.json", ""),
         ["setup"], []),
        ("a source edited", lambda: edit(source), ["setup"], [build_all]),
        ("a new file", lambda: (checkout.root / "engine/New.h").write_text(""), ["setup"], [build_all]),
        ("a target's file removed", lambda: (checkout.root / "build/bin/OrvexModule.so").unlink(),
         ["shell"], [build_shell]),
        ("the presets changed", lambda: (age(checkout.root / "build/CMakeCache.txt"), edit(presets)),
         ["setup"], [configure, build_all]),
        # A build's mark is dated a second before it starts, so an edit less than a second
        # before a build is built once more: the next step's build starts a second later.
        ("the cache removed", lambda: (time.sleep(1.1), (checkout.root / "build/CMakeCache.txt").unlink()),
         ["shell"], [configure, build_shell]),
        ("nothing changed", lambda: None, ["shell"], []),
    ]
    for what, change, args, expected in steps:
        change()
        calls.unlink(missing_ok=True)
        run = checkout.run(*args)
        assert run.returncode == 0, (what, run.stderr)
        made = calls.read_text().splitlines() if calls.exists() else []
        assert made == expected, what
        assert ("building the default configuration" in run.stderr) == bool(expected), what
    assert run.stdout == "OrvexInterpreter ran\n"

    # A failed build leaves no mark of success: the next command builds again.
    edit(source)
    assert checkout.run("setup", FAKE_BUILD_STATUS="1").returncode == 1
    calls.unlink()
    assert checkout.run("setup").returncode == 0
    assert calls.read_text().splitlines() == [build_all]
