"""The Python examples run to their end against the headless simulator."""

from __future__ import annotations

import os
import subprocess
import sys

import pytest

from conftest import ROOT

EXAMPLES = {"square.py": [], "walls.py": ["3"], "line.py": ["3"]}


@pytest.mark.parametrize(
    "name", list(EXAMPLES)
)
def test_example_runs_to_its_end(headless, name: str) -> None:
    run = headless("--speed", "max", "--seed", "5")
    environment = dict(
        os.environ,
        ORVEX_PORT=str(run.port),
        PYTHONPATH=str(ROOT / "clients" / "python" / "src"),
    )
    finished = subprocess.run(
        [sys.executable, str(ROOT / "examples" / "python" / name), *EXAMPLES[name]],
        capture_output=True,
        text=True,
        env=environment,
        timeout=120,
    )
    assert finished.returncode == 0, finished.stderr
    if name == "square.py":
        assert finished.stdout.count("done at") == 4
