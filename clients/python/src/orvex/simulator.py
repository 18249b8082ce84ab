"""The client's main classes: a Simulator connection, its robots, their sensors and scanner."""

from __future__ import annotations

import math
import os
import time as _time
from dataclasses import dataclass, field
from typing import Dict, List, Optional, Sequence, Tuple, Type, TypeVar, Union

from . import wire
from .connection import Connection
from .errors import NotFoundError, ProtocolError, TimeoutError
from .wire import Message, MessageType, MoveCode, SensorKind

DEFAULT_HOST = "127.0.0.1"
DEFAULT_PORT = 50010
#: How long one call may take, seconds: sending the request and waiting for its answer (the
#: robot library waits as long for an answer).
DEFAULT_TIMEOUT = 10.0
# The ports a simulator can listen on (0 asks a listener for any free port: nothing to
# connect to).
_PORTS = range(1, 65536)
# What factor 1 of a SetDrive message means: the speeds of move code 1 and of a turn code, as
# the robot library converts them for `orvex::set_drive`.
UNITS_PER_SECOND_AT_FORWARD_1 = 0.15
DEGREES_PER_SECOND_AT_TURN_1 = 25.0

_MOVES = {
    "stop": MoveCode.STOP,
    "forward": MoveCode.FORWARD,
    "backward": MoveCode.BACKWARD,
    "left": MoveCode.LEFT,
    "right": MoveCode.RIGHT,
}

_NOT_FOUND_TEXT = {
    wire.NotFoundCode.UNKNOWN_ROBOT: "no such robot",
    wire.NotFoundCode.UNKNOWN_SENSOR: "the robot has no such sensor",
    wire.NotFoundCode.SENSOR_LIMIT: "the robot already carries the most sensors a report holds",
    wire.NotFoundCode.BAD_NUMBER: "the simulator does not take a number of the request",
    wire.NotFoundCode.ROBOT_LIMIT: "the simulator makes no more robots for this controller or "
    "this world",
}

A = TypeVar("A", bound=Message)

# Answers that echo the request number, so a late one is recognised by it.
_NUMBERED = (
    MessageType.POLL_SENSORS,
    MessageType.POLL_EVENTS,
    MessageType.GET_CLOCK,
    MessageType.EVENT_QUEUE_STATUS,
)


@dataclass(frozen=True)
class Sensor:
    """A sensor added to a robot. Use it to index a Reading: ``reading[sensor]``."""

    robot: "Robot" = field(repr=False)
    id: int
    kind: SensorKind

    def set_target(self, first: float, second: float = 0.0) -> None:
        """Turns a turnable infra-red ray (add_turning_ir) towards `first` degrees from the
        robot's heading; sensors of the other kinds ignore it. No answer."""
        self.robot._set_target(self, first, second)


@dataclass(frozen=True)
class Reading:
    """One sensor report: the pose, the collision flags and every sensor's value.

    The flags tell what happened since the previous report of the same robot.
    """

    x: float
    y: float
    heading: float  #: degrees counter-clockwise from +x, not normalised
    track_collision: bool
    robot_collision: bool
    values: Dict[int, int]  #: sensor id to value, in the order the sensors were added

    @property
    def collision(self) -> bool:
        """Whether either collision flag is set."""
        return self.track_collision or self.robot_collision

    def __getitem__(self, sensor: Union[Sensor, int]) -> int:
        sensor_id = sensor.id if isinstance(sensor, Sensor) else sensor
        try:
            return self.values[sensor_id]
        except KeyError:
            raise KeyError(f"the report has no sensor {sensor_id}") from None


@dataclass(frozen=True)
class Event:
    """Something that happened to a robot: a collected item, a key, a click or a signal."""

    code: int  #: the item's value, 1 / -1 for the keys C / I, 0 for a click, a signal's code
    direction: int  #: bearing of (x, y), degrees 0 .. 359 counter-clockwise from the heading
    creator: int  #: 1 item, 0 keyboard, 3 mouse click, or a signal's creator
    x: float
    y: float
    last_move: int  #: the robot's last move code when the event was queued
    last_move_param: int
    snapshot: Dict[int, int]  #: sensor id to value when the event was queued


@dataclass(frozen=True)
class ScanStatus:
    blocked: bool  #: the last drive was ended by a wall
    idle: bool  #: no sweep, turn or drive in progress


class Scanner:
    """A robot's built-in scanner: nine directions 37.5 degrees apart, cell 0 far right,
    cell 4 ahead, cell 8 far left."""

    def __init__(self, robot: "Robot") -> None:
        self._robot = robot

    def enable(self) -> None:
        """Lets the scanner run (it cannot be switched off again). No answer."""
        self._robot._send(wire.EnableScannerRequest(self._robot.id))

    def start(self) -> None:
        """Starts a sweep if the scanner is idle. No answer."""
        self._robot._send(wire.StartScanRequest(self._robot.id))

    def cells(self) -> Optional[List[int]]:
        """The cells of the last sweep, cell 0 first (2 free, 1 free near a blocked one,
        0 blocked), or None while a sweep is in progress."""
        answer = self._robot._ask(wire.GetScanCellsRequest(self._robot.id), wire.ScanCellsAnswer)
        return None if answer.busy else list(answer.cells)

    def choose(self, index: int) -> None:
        """Turns the robot towards cell `index` and drives about half a unit, if idle."""
        self._robot._send(wire.ChooseDirectionRequest(index, self._robot.id))

    def status(self) -> ScanStatus:
        answer = self._robot._ask(
            wire.GetScanStatusRequest(self._robot.id), wire.ScanStatusAnswer
        )
        return ScanStatus(answer.blocked, answer.idle)


class Robot:
    """A robot in the simulator, addressed by its id. Made by Simulator.add_robot (or
    Simulator.robot for one that exists already).

    Every request a method sends, with an answer or without, is bounded by the Simulator's
    timeout and raises TimeoutError when it runs out (events() may send several)."""

    def __init__(self, simulator: "Simulator", robot_id: int) -> None:
        self.simulator = simulator
        self.id = robot_id
        self.scanner = Scanner(self)
        #: The latest Reading that poll returned, None before the first.
        self.last_reading: Optional[Reading] = None

    def __repr__(self) -> str:
        return f"Robot(id={self.id})"

    def _send(self, message: Message) -> None:
        self.simulator._send(message, self._describe(message))

    def _ask(self, message: Message, answer: Type[A]) -> A:
        return self.simulator._ask(message, answer, self._describe(message))

    def _describe(self, message: Message) -> str:
        return f"{message.NAME} for robot {self.id}"

    def _add_sensor(self, request: wire.AddSensorRequest) -> Sensor:
        answer = self._ask(request, wire.AddSensorAnswer)
        return Sensor(self, answer.sensor_id, SensorKind(request.kind))

    def add_ir(self, range: float, angle: float = 0.0) -> Sensor:
        """An infra-red ray from the robot's centre, `angle` degrees from its heading: 1 when
        it hits a wall or a robot within `range` units, else 0."""
        return self._add_sensor(
            wire.AddSensorRequest(SensorKind.IR, self.id, angle=angle, range=range)
        )

    def add_turning_ir(self, range: float, angle: float = 0.0, sweeping: bool = False) -> Sensor:
        """A turnable infra-red ray: turns towards its target (Sensor.set_target) at 102.5
        degrees per second, or swings between +90 and -90 when `sweeping`."""
        return self._add_sensor(
            wire.AddSensorRequest(
                SensorKind.IR360, self.id, angle=angle, range=range, sweeping=sweeping
            )
        )

    def add_light_sensor(self, distance: float, angle: float = 0.0) -> Sensor:
        """1 when the point `distance` units away in direction `angle` is lit, else 0."""
        return self._add_sensor(
            wire.AddSensorRequest(SensorKind.LIGHT, self.id, angle=angle, distance=distance)
        )

    def add_line_sensor(self, distance: float, angle: float = 0.0) -> Sensor:
        """1 when the point `distance` units away in direction `angle` is over a floor
        marking now or was in the last two measurements, else 0."""
        return self._add_sensor(
            wire.AddSensorRequest(SensorKind.LINE, self.id, angle=angle, distance=distance)
        )

    def add_proximity_sensor(self, range: float, sector: int) -> Sensor:
        """A bit mask of what is within `range` in `sector` (0 front right, 1 front left,
        2 rear left, 3 rear right, 4 ahead, 5 left, 6 behind, 7 right): 4 an item, 1 a robot."""
        return self._add_sensor(
            wire.AddSensorRequest(SensorKind.PROXIMITY, self.id, range=range, sector=sector)
        )

    def poll(self) -> Reading:
        """Every sensor measures afresh; returns the report and keeps it as last_reading."""
        request = wire.PollSensorsRequest(self.id, self.simulator._next_request_number())
        report = self._ask(request, wire.SensorReport)
        reading = Reading(
            report.x,
            report.y,
            report.heading,
            report.track_collision,
            report.robot_collision,
            {r.sensor_id: r.value for r in report.readings},
        )
        self.last_reading = reading
        return reading

    def move(self, direction: Union[str, int], parameter: int = 0) -> None:
        """Sets the motion: "stop", "forward", "backward", "left" (counter-clockwise on the
        spot) or "right", or a move code (0 .. 4; any other code -128 .. 127 is only recorded
        as the last move). No answer."""
        if isinstance(direction, str):
            try:
                code = int(_MOVES[direction])
            except KeyError:
                raise ValueError(
                    f"unknown direction {direction!r}; use one of {', '.join(_MOVES)}"
                ) from None
        else:
            code = int(direction)
        self._send(wire.MoveRequest(code, parameter, self.id))

    def drive(self, forward: float, turn: float) -> None:
        """Sets the motion directly, as `orvex::set_drive` does: `forward` in units per second
        and `turn` in degrees per second counter-clockwise; the last move stays as it was. No
        answer. Raises ValueError for a speed that is not a finite number."""
        if not (math.isfinite(forward) and math.isfinite(turn)):
            raise ValueError(f"driving speeds must be finite numbers, not {forward!r}, {turn!r}")
        # The message carries factors of the speeds move code 1 and a turn code use.
        self._send(
            wire.SetDriveRequest(
                forward / UNITS_PER_SECOND_AT_FORWARD_1, turn / DEGREES_PER_SECOND_AT_TURN_1, self.id
            )
        )

    def say(self, text: str) -> None:
        """Shows `text` (at most 127 bytes of UTF-8) beside the robot for five seconds."""
        self._send(wire.SayRequest(text, self.id))

    def signal(
        self,
        code: int,
        reach: float,
        creator: int = 0,
        color: Tuple[float, float, float] = (1.0, 1.0, 1.0),
    ) -> None:
        """Sends a signal: a pulse of `color` around the robot, and an event with `code` and
        `creator` to every other robot whose squared distance is at most `reach` (every
        robot when `reach` is negative). No answer."""
        red, green, blue = color
        self._send(wire.SignalRequest(red, green, blue, code, reach, creator, self.id))

    def store_lists(self, list_a: Sequence[int], list_b: Sequence[int]) -> None:
        """Keeps two lists of numbers -128 .. 127 on the robot (482 together at most)."""
        self._send(wire.StoreListsRequest(list(list_a), list(list_b), self.id))

    def _set_target(self, sensor: Sensor, first: float, second: float) -> None:
        self._send(wire.SetSensorTargetRequest(first, second, sensor.id, self.id))

    def queue_status(self) -> Tuple[int, int]:
        """How many events wait in the robot's queue in the simulator, and how many its full
        queue (at most 1000 events) has dropped since the robot was made. Changes nothing."""
        request = wire.EventQueueStatusRequest(self.id, self.simulator._next_request_number())
        answer = self._ask(request, wire.EventQueueStatusAnswer)
        return answer.queued, answer.dropped

    def events(self) -> List[Event]:
        """Fetches the robot's queued events, oldest first, and removes them from its queue.

        One report holds as many events as fit into a message; when the report was full this
        asks again, so a long queue comes back whole.
        """
        events: List[Event] = []
        while True:
            request = wire.PollEventsRequest(self.id, self.simulator._next_request_number())
            report, length = self.simulator._ask_sized(
                request, wire.EventReport, self._describe(request)
            )
            largest = 0
            for e in report.events:
                largest = max(largest, len(e.snapshot))
                events.append(
                    Event(
                        e.code,
                        e.bearing,
                        e.creator,
                        e.x,
                        e.y,
                        e.last_move,
                        e.last_move_param,
                        {r.sensor_id: r.value for r in e.snapshot},
                    )
                )
            room = wire.MAX_MESSAGE - length
            if not report.events or room >= wire.EventReport.EVENT_SIZE + 8 * largest:
                return events


class Simulator:
    """A connection to a running simulator.

    `host` and `port` default to the environment variables ORVEX_HOST and ORVEX_PORT, else
    127.0.0.1 and 50010; a port outside 1 .. 65535 raises ValueError before anything is
    opened. Every call is bounded by `timeout` seconds (default 10), from the moment it starts:
    connecting, handing the request to the operating system (a simulator that reads nothing
    fills the connection) and, for a request with an answer, that answer's arrival. The
    simulator's keep-alives are skipped and never move that deadline. A call that runs out of
    time raises TimeoutError. Raises ConnectionError when nothing accepts the connection. Use
    it in a ``with`` block, or call close().
    """

    def __init__(
        self,
        host: Optional[str] = None,
        port: Optional[int] = None,
        *,
        timeout: float = DEFAULT_TIMEOUT,
    ) -> None:
        if host is None:
            host = os.environ.get("ORVEX_HOST") or DEFAULT_HOST
        if port is None:
            text = os.environ.get("ORVEX_PORT")
            try:
                port = int(text) if text else DEFAULT_PORT
            except ValueError:
                raise ValueError(f"ORVEX_PORT is not a port number: {text!r}") from None
            if port not in _PORTS:
                raise ValueError(f"ORVEX_PORT {port} is outside 1 .. 65535")
        elif isinstance(port, bool) or not isinstance(port, int):
            raise ValueError(f"the port must be a whole number 1 .. 65535, not {port!r}")
        elif port not in _PORTS:
            raise ValueError(f"the port {port} is outside 1 .. 65535")
        self.host = host
        self.port = port
        self.timeout = timeout
        self._request_number = 0
        # Requests without an answer sent since the last answer came: a NotFound that comes
        # next may belong to any of them.
        self._unanswered: List[str] = []
        # Answers that may still come for requests given up on (timed out, or whose NotFound
        # could have been an earlier request's), by type: skipped when they arrive.
        self._abandoned: Dict[int, int] = {}
        self._connection = Connection(host, port, self.timeout)

    @property
    def timeout(self) -> float:
        """The most seconds one call takes; may be changed at any time. ValueError for a
        value that is not a positive finite number."""
        return self._timeout

    @timeout.setter
    def timeout(self, seconds: float) -> None:
        if isinstance(seconds, bool) or not isinstance(seconds, (int, float)):
            raise ValueError(f"the timeout must be a number of seconds, not {seconds!r}")
        if not (math.isfinite(seconds) and seconds > 0):
            raise ValueError(f"the timeout must be a positive finite number, not {seconds!r}")
        self._timeout = float(seconds)

    def __enter__(self) -> "Simulator":
        return self

    def __exit__(self, *exception: object) -> None:
        self.close()

    def __repr__(self) -> str:
        return f"Simulator(host={self.host!r}, port={self.port})"

    def close(self) -> None:
        """Closes the connection. The robots stay in the simulator."""
        self._connection.close()

    def add_robot(self, type: int = 0) -> Robot:
        """Creates a robot of `type` (-128 .. 127: its outline file and its start point).

        NotFoundError with code 5 when this controller, or the whole simulator, already has
        the most robots the simulator makes (see docs/protocol.md, Limits)."""
        request = wire.CreateRobotRequest(type)
        answer = self._ask(request, wire.CreateRobotAnswer, f"CreateRobot of type {type}")
        return Robot(self, answer.robot_id)

    def robot(self, robot_id: int) -> Robot:
        """A robot that exists already (made by another controller, say). No traffic."""
        return Robot(self, robot_id)

    def time(self) -> float:
        """Simulated seconds since the simulator started (in a window run they follow the
        wall clock). A simulator older than this request does not answer it: TimeoutError."""
        request = wire.ClockRequest(self._next_request_number())
        return self._ask(request, wire.ClockAnswer, "GetClock").time

    def _next_request_number(self) -> int:
        self._request_number = self._request_number + 1 if self._request_number < 2**31 - 1 else 1
        return self._request_number

    def _send(self, message: Message, what: str) -> None:
        """Sends a request without an answer, within the timeout."""
        self._connection.send(message.encode(), _time.monotonic() + self.timeout, what)
        self._unanswered.append(what)

    def _ask(self, message: Message, answer: Type[A], what: str) -> A:
        return self._ask_sized(message, answer, what)[0]

    def _ask_sized(self, message: Message, answer: Type[A], what: str) -> Tuple[A, int]:
        """Sends `message` and waits for its answer; returns it and its length in bytes.

        Sending and waiting share one deadline, `timeout` after the call began: answers of
        other requests and keep-alives that come first are taken out of the way but give no
        extra time."""
        deadline = _time.monotonic() + self.timeout
        self._connection.send(message.encode(), deadline, what)
        number = getattr(message, "request_number", None)
        while True:
            try:
                data = self._connection.receive(deadline, what)
            except TimeoutError:
                self._abandon(answer.TYPE)
                raise
            kind = data[0]
            if kind == MessageType.NOT_FOUND:
                self._not_found(data, answer, what)
            if kind == answer.TYPE:
                decoded = self._decode(answer, data)
                got = getattr(decoded, "request_number", None)
                if number is None and self._abandoned.get(kind, 0) > 0:
                    self._abandoned[kind] -= 1
                    continue  # the late answer to an earlier request of the same kind
                if number is None or got == number:
                    self._unanswered.clear()
                    return decoded, len(data)
                if got is not None and 0 < number - got < 2**30:
                    continue  # a late answer to an earlier request that timed out
                self._protocol_error(f"{what} was answered with request number {got}")
            if self._abandoned.get(kind, 0) > 0:
                self._abandoned[kind] -= 1
                continue
            if kind in _NUMBERED:
                continue  # a late report for an earlier poll
            self._protocol_error(f"{what} was answered with a message of type {kind}")

    def _abandon(self, kind: int) -> None:
        if kind not in _NUMBERED:  # those are told apart by their request number
            self._abandoned[kind] = self._abandoned.get(kind, 0) + 1

    def _not_found(self, data: bytes, answer: Type[Message], what: str) -> None:
        """Raises the NotFoundError for a NotFound received while waiting for `what`."""
        code = self._decode(wire.NotFoundAnswer, data).code
        reason = _NOT_FOUND_TEXT.get(code)
        if reason is None:
            self._protocol_error(f"{what} was answered NotFound with the unknown code {code}")
        earlier, self._unanswered = self._unanswered, []
        if not earlier:
            raise NotFoundError(f"{what}: {reason}", code)
        # The NotFound may answer one of the earlier requests; then this one's answer is
        # still to come and is skipped when it does.
        self._abandon(answer.TYPE)
        raise NotFoundError(
            f"{reason}: the NotFound answers {what} or one of the requests without an answer "
            f"sent before it ({', '.join(earlier)})",
            code,
        )

    def _decode(self, answer: Type[A], data: bytes) -> A:
        try:
            return answer.decode(data)
        except ProtocolError as error:
            self._protocol_error(str(error))
            raise  # not reached

    def _protocol_error(self, text: str) -> None:
        self._connection.close()
        raise ProtocolError(
            f"malformed answer from the simulator at {self.host}:{self.port}: {text}; "
            "the connection is closed"
        )
