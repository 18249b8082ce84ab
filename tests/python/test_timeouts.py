"""The client's bounds against simulators that misbehave on purpose: one that stops reading,
one that stops altogether, one that floods keep-alives, and ports that do not exist. Each fake
is a small server of this file on a free port of 127.0.0.1."""

from __future__ import annotations

import socket
import threading
import time
from typing import Any, Callable, Iterator, List

import pytest

import orvex
from orvex import wire

# A call that is bounded returns well within this; one that is not is left hanging in its
# thread and the test fails instead of waiting for ever.
GIVE_UP = 20.0


class SilentSimulator:
    """Accepts one controller and reads `read_bytes` bytes of it (answering each CreateRobot
    with robot id 0), then neither reads nor writes again while the connection stays open.
    Its receive buffer is small, so a controller's sends fill the connection soon."""

    def __init__(self, read_bytes: int) -> None:
        self._listener = socket.socket()
        self._listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        self._listener.bind(("127.0.0.1", 0))
        self._listener.listen(1)
        self._listener.settimeout(10)
        self.port = self._listener.getsockname()[1]
        self._read_bytes = read_bytes
        self._done = threading.Event()
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self) -> None:
        try:
            peer, _ = self._listener.accept()
        except OSError:
            return
        with peer:
            taken = b""
            while len(taken) < self._read_bytes:
                data = peer.recv(self._read_bytes - len(taken))
                if not data:
                    return
                taken += data
            for _ in range(taken.count(wire.CreateRobotRequest(0).encode())):
                peer.sendall(wire.CreateRobotAnswer(0).encode())
            self._done.wait(60)  # stopped: the connection stays open, nothing more happens

    def close(self) -> None:
        self._done.set()
        self._listener.close()
        self._thread.join(5)


@pytest.fixture
def silent() -> Iterator[Callable[[int], SilentSimulator]]:
    servers: List[SilentSimulator] = []

    def start(read_bytes: int = 0) -> SilentSimulator:
        server = SilentSimulator(read_bytes)
        servers.append(server)
        return server

    yield start
    for server in servers:
        server.close()


def bounded(call: Callable[[], Any]) -> BaseException:
    """Runs `call` in a thread of its own and returns what it raised; fails when it has not
    ended within GIVE_UP seconds or ended without raising."""
    outcome: List[BaseException] = []

    def run() -> None:
        try:
            call()
        except BaseException as error:  # noqa: BLE001 (handed to the test)
            outcome.append(error)

    worker = threading.Thread(target=run, daemon=True)
    worker.start()
    worker.join(GIVE_UP)
    assert not worker.is_alive(), f"the call still runs after {GIVE_UP} s"
    assert outcome, "the call ended without an error"
    return outcome[0]


def until_it_fails(call: Callable[[], None], limit: int = 1_000_000) -> None:
    for _ in range(limit):
        call()


SENDS = {
    "move": lambda robot: robot.move("forward"),
    "say": lambda robot: robot.say("x" * 127),
}


@pytest.mark.parametrize("send", SENDS.values(), ids=SENDS.keys())
def test_a_simulator_that_stops_reading_times_the_sends_out(silent, send) -> None:
    # The simulator serves the first request, then reads nothing: the calls without answer
    # fill the connection and the next one runs out of time instead of blocking.
    server = silent(len(wire.CreateRobotRequest(0).encode()))
    with orvex.Simulator("127.0.0.1", server.port, timeout=0.3) as sim:
        bob = sim.add_robot()
        error = bounded(lambda: until_it_fails(lambda: send(bob)))
        assert isinstance(error, orvex.TimeoutError), error
        assert f"127.0.0.1:{server.port}" in str(error)
        if "closed" in str(error):  # part of the message went out: the stream is out of step
            with pytest.raises(orvex.ConnectionError, match="closed"):
                send(bob)
        else:  # nothing of it went out: the connection stays and the next send waits again
            started = time.monotonic()
            with pytest.raises(orvex.TimeoutError):
                send(bob)
            assert time.monotonic() - started < GIVE_UP


@pytest.mark.parametrize("sliced", [True, False], ids=["socket time-out", "Python time-out"])
def test_a_stopped_simulator_bounds_every_call(silent, sliced) -> None:
    # Neither reads nor answers from the start: a request with an answer, a request without
    # one and a long series of them all end in TimeoutError. Also where the socket cannot be
    # given a receive time-out of its own and waits with Python's.
    server = silent(0)
    with orvex.Simulator("127.0.0.1", server.port, timeout=0.3) as sim:
        sim._connection._sliced = sliced
        bob = sim.robot(0)
        assert isinstance(bounded(bob.poll), orvex.TimeoutError)
        assert isinstance(bounded(sim.add_robot), orvex.TimeoutError)
        lists = list(range(100)) * 4
        error = bounded(lambda: until_it_fails(lambda: bob.store_lists(lists, [])))
        assert isinstance(error, orvex.TimeoutError), error


def test_a_keep_alive_flood_before_the_answer_does_not_hide_it(fake) -> None:
    # 60 MB of keep-alives (ten million) ahead of the answer: taking them apart one at a time
    # costs seconds, more than the call has.
    flood = wire.KEEP_ALIVE * 10_000_000
    server = fake(lambda request: [flood, wire.CreateRobotAnswer(7).encode()])
    with orvex.Simulator("127.0.0.1", server.port, timeout=2.0) as sim:
        assert sim.add_robot().id == 7


def test_keep_alives_without_end_give_no_extra_time() -> None:
    # A simulator that sends keep-alives for ever and never answers: the wait ends at its
    # deadline, counted from the request, however many keep-alives come in between.
    with socket.socket() as listener:
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        stop = threading.Event()

        def flood() -> None:
            peer, _ = listener.accept()
            with peer:
                block = wire.KEEP_ALIVE * 1000
                while not stop.is_set():
                    try:
                        peer.sendall(block)
                    except OSError:
                        return

        sender = threading.Thread(target=flood, daemon=True)
        sender.start()
        try:
            with orvex.Simulator("127.0.0.1", listener.getsockname()[1], timeout=0.5) as sim:
                started = time.monotonic()
                assert isinstance(bounded(sim.add_robot), orvex.TimeoutError)
                assert time.monotonic() - started < 5.0
        finally:
            stop.set()
            sender.join(5)


BAD_PORTS = [65536, 70000, 50010 + 65536, -1, 0, 2**40, 50010.0, "50010", True]


@pytest.mark.parametrize("port", BAD_PORTS, ids=[repr(p) for p in BAD_PORTS])
def test_ports_outside_the_range_are_refused_before_connecting(port, monkeypatch) -> None:
    opened = []
    monkeypatch.setattr(orvex.simulator, "Connection", lambda *where: opened.append(where))
    with pytest.raises(ValueError, match="port"):
        orvex.Simulator("127.0.0.1", port)
    assert opened == []


@pytest.mark.parametrize("text", ["65536", "120010", "0", "-5"])
def test_ports_from_the_environment_are_checked_too(text, monkeypatch) -> None:
    opened = []
    monkeypatch.setattr(orvex.simulator, "Connection", lambda *where: opened.append(where))
    monkeypatch.setenv("ORVEX_PORT", text)
    with pytest.raises(ValueError, match="ORVEX_PORT"):
        orvex.Simulator("127.0.0.1")
    assert opened == []


@pytest.mark.parametrize("seconds", [0, -1.0, float("nan"), float("inf"), "10"])
def test_timeouts_must_be_positive_finite_numbers(seconds, fake) -> None:
    server = fake(lambda request: [])
    with pytest.raises(ValueError, match="timeout"):
        orvex.Simulator("127.0.0.1", server.port, timeout=seconds)
    with orvex.Simulator("127.0.0.1", server.port) as sim:
        with pytest.raises(ValueError, match="timeout"):
            sim.timeout = seconds
        assert sim.timeout == orvex.DEFAULT_TIMEOUT
