"""Every method of the client against the real headless simulator on a free port."""

from __future__ import annotations

import json
import math
import re
import time

import pytest

import orvex
from conftest import ROOT
from orvex import SensorKind


@pytest.fixture
def sim(headless):
    run = headless("--speed", "max", "--seed", "7")
    with orvex.Simulator("127.0.0.1", run.port) as simulator:
        yield simulator


def poll_until(robot, condition, seconds: float = 20.0):
    """Polls until `condition(reading)` holds; the last reading."""
    deadline = time.monotonic() + seconds
    while True:
        reading = robot.poll()
        if condition(reading) or time.monotonic() > deadline:
            return reading


def test_robots_sensors_and_readings(sim) -> None:
    bob = sim.add_robot(type=0)
    alice = sim.add_robot(type=1)
    assert (bob.id, alice.id) == (0, 1)
    sensors = [
        bob.add_ir(range=2.0, angle=0.0),
        bob.add_turning_ir(range=0.75, angle=10.0, sweeping=True),
        bob.add_light_sensor(distance=0.1, angle=0.0),
        bob.add_proximity_sensor(range=1.0, sector=4),
        bob.add_line_sensor(distance=0.1, angle=-30.0),
    ]
    assert [s.kind for s in sensors] == [
        SensorKind.IR,
        SensorKind.IR360,
        SensorKind.LIGHT,
        SensorKind.PROXIMITY,
        SensorKind.LINE,
    ]
    ids = [s.id for s in sensors]
    assert ids == sorted(ids) and len(set(ids)) == 5 and ids[0] > 0
    reading = bob.poll()
    assert list(reading.values) == ids
    assert all(reading[s] in (0, 1) for s in sensors if s.kind != SensorKind.PROXIMITY)
    assert reading[sensors[0]] == reading[ids[0]]
    assert all(math.isfinite(v) for v in (reading.x, reading.y, reading.heading))
    assert bob.last_reading is reading
    assert alice.poll().values == {}
    with pytest.raises(KeyError):
        alice.poll()[ids[0]]


def test_move_and_drive_change_the_pose(sim) -> None:
    bob = sim.add_robot()
    start = bob.poll()
    bob.move("left")
    turned = poll_until(bob, lambda r: abs(r.heading - start.heading) > 5)
    assert turned.heading > start.heading + 5  # counter-clockwise
    bob.move("stop")
    stopped = bob.poll()
    assert bob.poll().heading == stopped.heading
    bob.drive(0.0, -50.0)
    assert poll_until(bob, lambda r: r.heading < stopped.heading - 5).heading < stopped.heading
    bob.move(0)


def test_signal_reaches_the_other_robot_as_an_event(sim) -> None:
    bob, alice = sim.add_robot(), sim.add_robot()
    assert alice.events() == []
    bob.signal(42, reach=-1.0, creator=2, color=(1.0, 0.0, 0.0))
    bob.say("hello")
    bob.store_lists([1, 2, 3], [-1])
    deadline = time.monotonic() + 10
    events = []
    while not events and time.monotonic() < deadline:
        events = alice.events()
    assert [(e.code, e.creator) for e in events] == [(42, 2)]
    assert 0 <= events[0].direction < 360
    assert bob.events() == []  # a robot never gets its own signal


def test_a_long_event_queue_comes_back_whole(sim) -> None:
    bob, alice = sim.add_robot(), sim.add_robot()
    for code in range(25):  # more than one report holds for a robot without sensors
        bob.signal(code, reach=-1.0)
    bob.poll()  # served after every signal
    assert [e.code for e in alice.events()] == list(range(25))


def test_a_full_queue_drops_the_oldest_events_and_counts_them(sim) -> None:
    bob, alice = sim.add_robot(), sim.add_robot()
    assert alice.queue_status() == (0, 0)
    for code in range(1010):
        bob.signal(code, reach=-1.0)
    # One message is served a frame: the poll waits a thousand frames, which a sanitizer
    # build on a loaded machine may take longer than the usual ten seconds for.
    sim.timeout = 120.0
    bob.poll()  # served after every signal
    assert alice.queue_status() == (1000, 10)
    codes = [e.code for e in alice.events()]
    assert codes == list(range(10, 1010))  # the oldest ten are gone
    assert alice.queue_status() == (0, 10)


def test_turning_sensor_target_and_unknown_sensor(sim) -> None:
    bob = sim.add_robot()
    ray = bob.add_turning_ir(range=0.75)
    ray.set_target(45.0)
    bob.poll()
    stranger = orvex.Sensor(bob, ray.id + 1000, SensorKind.IR360)
    stranger.set_target(10.0)
    with pytest.raises(orvex.NotFoundError, match="SetSensorTarget") as caught:
        bob.poll()
    assert caught.value.code == 2


def test_unknown_robot(sim) -> None:
    ghost = sim.robot(99)
    for call in (ghost.poll, ghost.events, ghost.queue_status, ghost.scanner.status,
                 lambda: ghost.add_ir(1.0)):
        with pytest.raises(orvex.NotFoundError, match="robot 99") as caught:
            call()
        assert caught.value.code == 1


def test_scanner(sim) -> None:
    bob = sim.add_robot()
    assert bob.scanner.status() == orvex.ScanStatus(blocked=False, idle=True)
    assert bob.scanner.cells() == [0] * 9  # nothing known before the first sweep
    bob.scanner.enable()
    bob.scanner.start()
    assert bob.scanner.cells() is None  # busy
    deadline = time.monotonic() + 20
    cells = None
    while cells is None and time.monotonic() < deadline:
        cells = bob.scanner.cells()
    assert cells is not None and len(cells) == 9 and set(cells) <= {0, 1, 2}
    bob.scanner.choose(4)
    assert not bob.scanner.status().idle


def test_clock(sim) -> None:
    first = sim.time()
    bob = sim.add_robot()
    for _ in range(5):
        bob.poll()
    second = sim.time()
    assert 0 <= first < second


def test_final_state_shows_the_session(headless) -> None:
    run = headless("--speed", "max", "--seed", "3", "--end-on-disconnect")
    with orvex.Simulator("127.0.0.1", run.port) as sim:
        bob = sim.add_robot(type=2)
        bob.move("forward")
        poll_until(bob, lambda r: False, seconds=0.3)
        last = bob.poll()
    assert run.wait() == 0
    assert [event["event"] for event in run.events] == [
        "listening", "ready", "connected", "disconnected", "end"]
    assert run.events[0]["port"] == run.port
    assert run.events[2]["slot"] == run.events[3]["slot"] == 0
    assert run.events[-1] == {"event": "end", "reason": "disconnect", "code": 0}
    state = json.loads(run.state_file.read_text())
    (robot,) = state["robots"]
    assert robot["type"] == 2
    assert math.hypot(robot["x"] - last.x, robot["y"] - last.y) < 0.05


def engine_limit(name: str) -> int:
    """A robot limit as the engine declares it (engine/World.h), the one place it is set."""
    text = (ROOT / "engine" / "World.h").read_text()
    found = re.search(rf"static constexpr size_t {name} = (\d+);", text)
    assert found, f"{name} is not declared in engine/World.h"
    return int(found.group(1))


def test_robots_beyond_the_controllers_limit_are_refused(headless) -> None:
    run = headless("--speed", "max", "--seed", "7")
    limit = engine_limit("kMaxRobotsPerController")
    with orvex.Simulator("127.0.0.1", run.port) as first:
        ids = [first.add_robot().id for _ in range(limit)]
        assert ids == list(range(limit))
        with pytest.raises(orvex.NotFoundError, match="no more robots") as refused:
            first.add_robot()
        assert refused.value.code == 5
        with orvex.Simulator("127.0.0.1", run.port) as second:
            assert second.add_robot().id == limit  # the refusal used up no id
        assert first.robot(0).poll().values == {}  # the connection is still in step
