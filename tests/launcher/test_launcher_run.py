"""`./orvex run` with stand-in programs: where the simulator's output goes, when it is removed,
and how screenshots are named. The stand-in simulator listens on port 50010, so these tests run
one at a time with the others that use that port."""

from __future__ import annotations

import re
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
