"""The launcher's own messages: help, wrong command lines, and how builds report."""

from __future__ import annotations

import re
from pathlib import Path

import pytest

from fakes import Checkout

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
    (["run"], "no such script: '' (try: ./orvex run examples/square.txt)"),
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
