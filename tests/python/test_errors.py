"""Every failure the client reports, against a scripted fake simulator: what the real one
does not do on purpose (malformed answers, silence, closing)."""

from __future__ import annotations

import socket
import time
from typing import Callable, List, Optional

import pytest

import orvex
from orvex import wire

Script = Callable[[bytes], Optional[List[bytes]]]


def answering(*answers: bytes) -> Script:
    """Answers the n-th request with answers[n] (nothing once they run out)."""
    queue = list(answers)
    return lambda request: [queue.pop(0)] if queue else []


def raw(message_type: int, payload: bytes, tail: int = 2, length: Optional[int] = None) -> bytes:
    size = 5 + len(payload) + 1 if length is None else length
    return bytes([message_type]) + size.to_bytes(4, "big") + payload + bytes([tail])


def report_for(request: bytes, readings: List[wire.SensorReading]) -> bytes:
    poll = wire.PollSensorsRequest.decode(request)
    return wire.SensorReport(readings, request_number=poll.request_number).encode()


def free_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def test_connection_error_names_host_and_port() -> None:
    port = free_port()
    with pytest.raises(orvex.ConnectionError, match=f"127.0.0.1:{port}") as caught:
        orvex.Simulator("127.0.0.1", port)
    assert (caught.value.host, caught.value.port) == ("127.0.0.1", port)
    assert isinstance(caught.value, ConnectionError)  # the built-in one too


def test_host_and_port_come_from_the_environment(fake, monkeypatch) -> None:
    server = fake(answering(wire.CreateRobotAnswer(4).encode()))
    monkeypatch.setenv("ORVEX_HOST", "127.0.0.1")
    monkeypatch.setenv("ORVEX_PORT", str(server.port))
    with orvex.Simulator() as sim:
        assert (sim.host, sim.port) == ("127.0.0.1", server.port)
        assert sim.add_robot(type=2).id == 4
    assert server.requests == [wire.CreateRobotRequest(2).encode()]
    monkeypatch.setenv("ORVEX_PORT", "fifty")
    with pytest.raises(ValueError, match="ORVEX_PORT"):
        orvex.Simulator()


def test_defaults_without_environment(monkeypatch) -> None:
    monkeypatch.delenv("ORVEX_HOST", raising=False)
    monkeypatch.delenv("ORVEX_PORT", raising=False)
    opened = []
    monkeypatch.setattr(orvex.simulator, "Connection", lambda *where: opened.append(where))
    orvex.Simulator()
    assert opened == [("127.0.0.1", 50010, 10.0)]


def test_timeout_after_the_wait_and_the_late_answer_is_skipped(fake) -> None:
    def late_first(request: bytes) -> List[bytes]:
        if len(server.requests) == 1:
            time.sleep(0.5)
            return [wire.CreateRobotAnswer(1).encode()]
        return [wire.CreateRobotAnswer(2).encode()]

    server = fake(late_first)
    with orvex.Simulator("127.0.0.1", server.port, timeout=0.2) as sim:
        started = time.monotonic()
        with pytest.raises(orvex.TimeoutError, match="CreateRobot"):
            sim.add_robot()
        assert time.monotonic() - started < 0.45
        sim.timeout = 5.0
        assert sim.add_robot().id == 2


def test_a_late_report_is_told_apart_by_its_request_number(fake) -> None:
    def late_first(request: bytes) -> List[bytes]:
        if len(server.requests) == 1:
            time.sleep(0.4)
        return [report_for(request, [])]

    server = fake(late_first)
    with orvex.Simulator("127.0.0.1", server.port, timeout=0.2) as sim:
        bob = sim.robot(0)
        with pytest.raises(orvex.TimeoutError):
            bob.poll()
        sim.timeout = 5.0
        bob.poll()
        bob.poll()
    assert len(server.requests) == 3


def test_not_found_answer(fake) -> None:
    server = fake(answering(wire.NotFoundAnswer(1).encode(), wire.NotFoundAnswer(3).encode()))
    with orvex.Simulator("127.0.0.1", server.port) as sim:
        bob = sim.robot(9)
        with pytest.raises(orvex.NotFoundError, match="PollSensors for robot 9: no such robot") as e:
            bob.poll()
        assert e.value.code == 1
        with pytest.raises(orvex.NotFoundError, match="most sensors") as e:
            bob.add_ir(range=1.0)
        assert e.value.code == 3


def test_not_found_after_a_request_without_answer_names_both(fake) -> None:
    # The move names an unknown robot; the poll's own report follows the NotFound and is
    # skipped by the next poll.
    def script(request: bytes) -> List[bytes]:
        if request[0] == wire.MessageType.MOVE:
            return [wire.NotFoundAnswer(1).encode()]
        return [report_for(request, [wire.SensorReading(5, 1)])]

    server = fake(script)
    with orvex.Simulator("127.0.0.1", server.port) as sim:
        ghost, bob = sim.robot(7), sim.robot(1)
        ghost.move("forward")
        with pytest.raises(orvex.NotFoundError, match="Move for robot 7") as e:
            bob.poll()
        assert "PollSensors for robot 1" in str(e.value)
        assert bob.poll().values == {5: 1}


def test_keep_alives_are_skipped(fake) -> None:
    server = fake(lambda request: [wire.KEEP_ALIVE, wire.KEEP_ALIVE, report_for(request, [])])
    with orvex.Simulator("127.0.0.1", server.port) as sim:
        assert sim.robot(0).poll().values == {}


MALFORMED = {
    "tail byte 3": lambda r: raw(1, bytes(4), tail=3),
    "another type": lambda r: raw(2, bytes(4)),
    "length below 6": lambda r: raw(1, b"", length=5),
    "length above 500": lambda r: raw(1, bytes(600)),
    "a field missing": lambda r: raw(1, bytes(2)),
    "bytes left over": lambda r: raw(1, bytes(5)),
    "an unknown NotFound code": lambda r: raw(3, b"\x09"),
}


@pytest.mark.parametrize("answer", MALFORMED.values(), ids=MALFORMED.keys())
def test_malformed_answers_raise_and_close(fake, answer) -> None:
    server = fake(lambda request: [answer(request)])
    sim = orvex.Simulator("127.0.0.1", server.port)
    with pytest.raises(orvex.ProtocolError, match=f"127.0.0.1:{server.port}"):
        sim.add_robot()
    with pytest.raises(orvex.ConnectionError, match="closed"):
        sim.add_robot()


def poll_number(request: bytes) -> bytes:
    return request[-5:-1]


MALFORMED_REPORTS = {
    "more sensors than bytes": lambda r: raw(11, b"\x05\x00\x00" + bytes(12) + poll_number(r)),
    "a flag of 7": lambda r: raw(11, b"\x00\x07\x00" + bytes(12) + poll_number(r)),
    "a newer request number": lambda r: raw(11, b"\x00\x00\x00" + bytes(12) + b"\x7f\x00\x00\x00"),
}


@pytest.mark.parametrize("answer", MALFORMED_REPORTS.values(), ids=MALFORMED_REPORTS.keys())
def test_malformed_sensor_reports(fake, answer) -> None:
    server = fake(lambda request: [answer(request)])
    with orvex.Simulator("127.0.0.1", server.port) as sim:
        with pytest.raises(orvex.ProtocolError):
            sim.robot(0).poll()


def test_malformed_event_report(fake) -> None:
    def billion_events(request: bytes) -> List[bytes]:
        return [raw(21, (10**9).to_bytes(4, "big") + poll_number(request))]

    server = fake(billion_events)
    with orvex.Simulator("127.0.0.1", server.port) as sim:
        with pytest.raises(orvex.ProtocolError, match="claims"):
            sim.robot(0).events()


def test_simulator_closing_the_connection(fake) -> None:
    server = fake(lambda request: None)
    with orvex.Simulator("127.0.0.1", server.port) as sim:
        with pytest.raises(orvex.ConnectionError, match="closed by the simulator"):
            sim.add_robot()


def test_clock_without_answer_times_out(fake) -> None:
    server = fake(lambda request: [])
    with orvex.Simulator("127.0.0.1", server.port, timeout=0.2) as sim:
        with pytest.raises(orvex.TimeoutError, match="GetClock"):
            sim.time()


def test_bad_arguments_are_refused_before_sending(fake) -> None:
    server = fake(lambda request: [])
    with orvex.Simulator("127.0.0.1", server.port) as sim:
        bob = sim.robot(0)
        with pytest.raises(ValueError, match="direction"):
            bob.move("sideways")
        with pytest.raises(ValueError):
            bob.say("x" * 200)
        with pytest.raises(ValueError):
            sim.add_robot(type=128)
    assert server.requests == []
