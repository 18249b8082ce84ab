"""The package installs with pip into a fresh virtual environment without any package index,
and its first session works from there."""

from __future__ import annotations

import os
import subprocess
import venv
from pathlib import Path

from conftest import ROOT

PACKAGE = ROOT / "clients" / "python"


def pip_environment() -> dict:
    """The environment without the machine's pip settings (index mirrors, wheel folders)."""
    return {k: v for k, v in os.environ.items() if not k.startswith("PIP_")} | {
        "PIP_DISABLE_PIP_VERSION_CHECK": "1",
        "PIP_CONFIG_FILE": os.devnull,
    }


def test_pip_installs_into_a_fresh_environment(tmp_path: Path, fake) -> None:
    venv.EnvBuilder(with_pip=True).create(tmp_path / "env")
    python = tmp_path / "env" / "bin" / "python"
    for flags in (["--no-index", "--no-build-isolation"], ["--no-index"]):
        installed = subprocess.run(
            [str(python), "-m", "pip", "install", *flags, str(PACKAGE)],
            capture_output=True,
            text=True,
            env=pip_environment(),
            cwd=tmp_path,
            timeout=300,
        )
        assert installed.returncode == 0, installed.stdout + installed.stderr

    server = fake(lambda request: [bytes.fromhex("01 00 00 00 0A 00 00 00 05 02")])
    session = "import orvex, sys; sim = orvex.Simulator(); print(sim.add_robot(type=0).id, orvex.__file__)"
    used = subprocess.run(
        [str(python), "-c", session],
        capture_output=True,
        text=True,
        cwd=tmp_path,
        env=dict(pip_environment(), ORVEX_PORT=str(server.port)),
        timeout=60,
    )
    assert used.returncode == 0, used.stderr
    robot_id, location = used.stdout.split()
    assert robot_id == "5"
    assert Path(location).is_relative_to(tmp_path / "env")
