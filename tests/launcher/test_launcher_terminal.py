"""The launcher on a real terminal (a pseudo-terminal), where it draws its progress line in
place: first with a stand-in build that is slow to print its first progress line, then the
real launcher on this checkout, with both of the commands a new user types first."""

from __future__ import annotations

import os
import re
from pathlib import Path

import pytest

from fakes import SOURCE, Checkout, write_script
from terminal import run_on_terminal


@pytest.fixture
def checkout(tmp_path: Path) -> Checkout:
    return Checkout(tmp_path / "checkout")


def test_build_that_has_not_printed_progress_yet_keeps_the_launcher_going(checkout: Checkout) -> None:
    # Configuring takes a while and prints no "[ N%]" line: the launcher must wait it out.
    write_script(
        checkout.tools / "cmake",
        """#!/bin/sh
if [ "$1" = --preset ]; then sleep 1.2; echo "-- Configuring done"; exit 0; fi
echo "[ 50%] Built target a"
sleep 0.7
echo "[100%] Built target b"
""",
    )
    write_script(checkout.root / "build/bin/OrvexSimulator", "#!/bin/sh\necho \"simulator got: $*\"\n")
    run = run_on_terminal([str(checkout.root / "orvex"), "sim", "--help"], checkout.root,
                          checkout.environment(), timeout=30)
    assert run.returncode == 0, run.output
    assert "simulator got: --help" in run.output
    assert "building the default configuration (OrvexSimulator) done" in run.output
    assert "50%" in run.output


def test_interrupted_launcher_stops_its_build(checkout: Checkout) -> None:
    marker = checkout.root / "build-finished"
    write_script(
        checkout.tools / "cmake",
        f"""#!/bin/sh
if [ "$1" = --preset ]; then exit 0; fi
sleep 3
touch {marker}
""",
    )
    write_script(checkout.root / "stop-soon", f"""#!/bin/sh
{checkout.root}/orvex setup &
sleep 1
kill -TERM $!
wait $!
echo "launcher status $?"
sleep 3
""")
    run = run_on_terminal([str(checkout.root / "stop-soon")], checkout.root, checkout.environment(), timeout=30)
    assert "launcher status 130" in run.output, run.output
    assert not marker.exists()


REAL_COMMANDS = [
    (["sim", "--help"], r"usage: OrvexSimulator"),
    (["run", "--headless", "examples/square.txt"], r"simulator started without a window on port \d+"),
]


@pytest.mark.parametrize("args,expected", REAL_COMMANDS, ids=[" ".join(a) for a, _ in REAL_COMMANDS])
def test_real_launcher_on_a_terminal(args: list[str], expected: str) -> None:
    # The checkout's own launcher and build: packages are there and the build is up to date,
    # so this is the path every user at a terminal takes after the first build. The first
    # run may still build (when a file changed since the launcher last built); the second
    # finds nothing changed and builds nothing.
    env = {k: v for k, v in os.environ.items() if k not in ("ORVEX_BIN_DIR", "DISPLAY")}
    env["TERM"] = "xterm"
    for _ in range(2):
        run = run_on_terminal([str(SOURCE / "orvex"), *args], SOURCE, env, timeout=240)
        assert run.returncode == 0, run.output
        assert re.search(expected, run.output), run.output
    assert "building the default configuration" not in run.output, run.output
