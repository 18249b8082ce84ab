"""`./orvex run` with stand-in programs: where the simulator's output goes, when it is removed,
and how screenshots are named. The stand-in simulator listens on port 50010, so these tests run
one at a time with the others that use that port."""

from __future__ import annotations

import os
import re
import subprocess
from pathlib import Path

import pytest

from fakes import Checkout

LOG_LINE = re.compile(r"^orvex: its output goes to (\S+) \(removed when the run ends cleanly\)$", re.M)
SHOT_LINE = re.compile(r"^orvex: screenshot of the simulator window: (\S+)$", re.M)


@pytest.fixture
def checkout(tmp_path: Path) -> Checkout:
    checkout = Checkout(tmp_path / "checkout")
    checkout.fake_programs()
    return checkout


def leftover_logs(checkout: Checkout) -> list[Path]:
    return sorted(checkout.tmp.glob("orvex-simulator.*"))


@pytest.mark.parametrize("mode", [[], ["--headless"]], ids=["window", "headless"])
def test_clean_run_names_the_simulator_log_and_removes_it(checkout: Checkout,
                                                          mode: list[str]) -> None:
    run = checkout.run("run", str(checkout.script()), "--for", "30", *mode, DISPLAY=":fake")
    assert run.returncode == 0, run.stderr
    assert "interpreter read: file " in run.stdout
    match = LOG_LINE.search(run.stderr)
    assert match, run.stderr
    assert Path(match.group(1)).parent == checkout.tmp
    assert not Path(match.group(1)).exists()
    assert leftover_logs(checkout) == []
    assert "kept in" not in run.stderr


def test_run_whose_simulator_ends_early_keeps_its_log(checkout: Checkout) -> None:
    run = checkout.run(
        "run", str(checkout.script()), "--for", "30",
        DISPLAY=":fake", FAKE_SIM_SECONDS="3", FAKE_SCRIPT_SECONDS="20",
    )
    assert "the simulator was closed; stopping the script" in run.stderr
    log = Path(LOG_LINE.search(run.stderr).group(1))
    assert f"orvex: the simulator's output is kept in {log}" in run.stderr.splitlines()
    assert log.read_text() == "Listening on port 50010\n"


def test_headless_run_whose_simulator_never_gets_ready_says_it_did_not_start(
        checkout: Checkout) -> None:
    run = checkout.run("run", "--headless", str(checkout.script()), FAKE_SIM_TRACK_FAILS="1")
    assert run.returncode == 1, run.stderr
    assert "orvex: the simulator did not start" in run.stderr.splitlines()
    assert "interpreter read" not in run.stdout
    log = Path(re.search(r"^orvex: the simulator's output is kept in (\S+)$", run.stderr,
                         re.M).group(1))
    assert "Cannot read track file" in log.read_text()
    assert list(checkout.tmp.glob("orvex-status.*")) == []


def test_screenshots_get_unique_names_unless_shot_names_one(checkout: Checkout) -> None:
    script = checkout.script("walls.txt")
    shots = []
    for _ in range(2):
        run = checkout.run("run", str(script), "--for", "30")
        assert run.returncode == 0, run.stderr
        shots.append(Path(SHOT_LINE.search(run.stderr).group(1)))
    assert shots[0] != shots[1]
    for shot in shots:
        assert shot.parent == checkout.root / "build"
        assert re.fullmatch(r"walls-\d{8}-\d{6}(-\d+)?\.png", shot.name), shot.name
        assert shot.read_text() == "window\n"

    named = checkout.tmp / "mine.png"
    run = checkout.run("run", str(script), "--for", "30", "--shot", str(named))
    assert run.returncode == 0, run.stderr
    assert SHOT_LINE.search(run.stderr).group(1) == str(named)
    assert named.exists()
    assert sorted((checkout.root / "build").glob("*.png")) == sorted(shots)


MODES = {"window": {"DISPLAY": ":fake"}, "headless": {"args": "--headless"}, "no display": {}}


def run_in_mode(checkout: Checkout, mode: str, *args: str,
                **env: str) -> subprocess.CompletedProcess[str]:
    """`./orvex run ARGS... --for 30` with a window (a display), --headless, or without a
    display (under the stand-in X server)."""
    extra = dict(MODES[mode])
    mode_args = [extra.pop("args")] if "args" in extra else []
    return checkout.run("run", *args, "--for", "30", *mode_args, **extra, **env)


@pytest.mark.parametrize("status", [1, 3])
@pytest.mark.parametrize("mode", MODES)
def test_run_ends_with_the_interpreters_exit_status(checkout: Checkout, mode: str,
                                                    status: int) -> None:
    run = run_in_mode(checkout, mode, str(checkout.script()), FAKE_SCRIPT_STATUS=str(status))
    assert run.returncode == status, run.stderr
    assert "interpreter read: file " in run.stdout
    # A script that stopped with an error is its own failure: the simulator's output goes.
    assert ("kept in" in run.stderr) == (status == 3), run.stderr


ERROR = "square.txt:2: '(' is never closed"
WARNING = "square.txt:2: unknown command 'prnt'"


@pytest.mark.parametrize("mode", MODES)
@pytest.mark.parametrize("findings,force,runs,message", [
    (ERROR, False, False, "the checker found errors in square.txt (see above): not running it (--force runs it anyway)"),
    (ERROR, True, True, "the checker found errors in square.txt (see above); running it anyway (--force)"),
    (WARNING + "\n" + ERROR, False, False, "the checker found errors in square.txt (see above): not running it"),
    (WARNING, False, True, "the checker found something in square.txt (see above); running it anyway"),
], ids=["error", "error forced", "warning and error", "warning"])
def test_check_errors_stop_the_run_before_it_starts(checkout: Checkout, mode: str, findings: str,
                                                    force: bool, runs: bool, message: str) -> None:
    args = [str(checkout.script())] + (["--force"] if force else [])
    run = run_in_mode(checkout, mode, *args, FAKE_CHECK_OUTPUT=findings)
    assert run.returncode == (0 if runs else 1), run.stderr
    lines = run.stderr.splitlines()
    assert lines[lines.index(findings.splitlines()[0]):][:len(findings.splitlines())] == findings.splitlines()
    assert f"orvex: {message}" in run.stderr
    assert ("interpreter read: file " in run.stdout) == runs
    assert (LOG_LINE.search(run.stderr) is not None) == runs  # no simulator started either
    assert leftover_logs(checkout) == []


# What the real checker says about each mistake, and whether the launcher takes it as an error.
REAL_FINDINGS = [
    ("begin\n  (print 1\n  (print 2)\n", True),
    ("begin\n  (print 1))\n", True),
    ('begin\n  (print_one_line (string "a))\n', True),
    ('begin "open\n  (print 1)\n', True),
    ("begin\n  (prnt 1)\n", False),
    ("begin\n  (print (get nothing))\n", False),
    ("begin\n  (orvex::move_command bob)\n", False),
    ('begin\n  (print_one_line (string "(a)"))\n', False),
]


@pytest.mark.skipif(not os.environ.get("ORVEX_REAL_INTERPRETER"), reason="needs the built interpreter")
@pytest.mark.parametrize("text,is_error", REAL_FINDINGS, ids=[t for t, _ in REAL_FINDINGS])
def test_real_checker_findings_are_told_apart(tmp_path: Path, text: str, is_error: bool) -> None:
    checkout = Checkout(tmp_path / "checkout")
    checkout.fake_programs(checker=Path(os.environ["ORVEX_REAL_INTERPRETER"]))
    script = checkout.root / "mistake.txt"
    script.write_text(text)
    run = checkout.run("run", str(script), "--headless", "--for", "30")
    assert re.search(r"^\S*mistake.txt:\d+: ", run.stderr, re.M), run.stderr  # it found something
    assert run.returncode == (1 if is_error else 0), run.stderr
    assert ("not running it" in run.stderr) == is_error
