"""A lockstep run driven from Python ends in the same world as the same moves made by a
command-language script (driving speeds included): the simulator's final state files are
equal."""

from __future__ import annotations

import json
import os
import subprocess

import orvex
from conftest import INTERPRETER

OPTIONS = ("--lockstep", "--speed", "max", "--seed", "11", "--grace", "10000",
           "--end-on-disconnect")
POLLS = 30


def script_lines():
    yield "orvex::connect 0"
    yield "orvex::add_robot bob 0"
    yield "orvex::add_sensor bob IR front 0.5 0.0"
    yield "orvex::add_robot alice 1"
    for code in (1, 3, 0):
        yield f"orvex::move_command bob {code}"
        yield "orvex::move_command alice 2"
        for _ in range(POLLS):
            yield "orvex::poll_sensors bob"
    # Both clients take driving speeds in units and degrees per second.
    yield "orvex::set_drive alice 0.09 -40.0"
    for _ in range(POLLS):
        yield "orvex::poll_sensors alice"
    yield "orvex::create_event bob -1.0 2 42 1.0 0.0 0.0"
    yield "orvex::poll_sensors bob"
    yield "exit"


def python_session(port: int) -> None:
    with orvex.Simulator("127.0.0.1", port) as sim:
        bob = sim.add_robot(type=0)
        bob.add_ir(range=0.5, angle=0.0)
        alice = sim.add_robot(type=1)
        for direction in ("forward", "left", "stop"):
            bob.move(direction)
            alice.move("backward")
            for _ in range(POLLS):
                bob.poll()
        alice.drive(0.09, -40.0)
        for _ in range(POLLS):
            alice.poll()
        bob.signal(42, reach=-1.0, creator=2, color=(1.0, 0.0, 0.0))
        bob.poll()


def test_python_and_script_end_in_the_same_world(headless) -> None:
    by_python = headless(*OPTIONS)
    python_session(by_python.port)
    assert by_python.wait() == 0

    by_script = headless(*OPTIONS)
    environment = dict(os.environ, ORVEX_HOST="127.0.0.1", ORVEX_PORT=str(by_script.port))
    shell = subprocess.run(
        [str(INTERPRETER)],
        input="\n".join(script_lines()) + "\n",
        capture_output=True,
        text=True,
        env=environment,
        timeout=120,
    )
    assert shell.returncode == 0, shell.stdout + shell.stderr
    assert by_script.wait() == 0

    python_state = json.loads(by_python.state_file.read_text())
    script_state = json.loads(by_script.state_file.read_text())
    assert python_state["frames"] >= 4 * (POLLS + 2)
    assert python_state["robots"][1]["events"] != []  # the signal arrived
    assert python_state == script_state
