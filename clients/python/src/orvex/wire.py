"""One class per message of the simulator's controller protocol, each with ``encode`` (to the
bytes on the wire) and ``decode`` (from them); the framing and field encodings are in
``orvex.framing`` and are available from here too.

The classes and their field names match the protocol vectors file (docs/protocol-vectors.json)
that the tests check both this module and the simulator's own encoders against, and the message
description of the source tree (wire/messages.json), which tests/python/test_description.py
holds every class to, field for field.
"""

from __future__ import annotations

from dataclasses import dataclass, field
from typing import Any, ClassVar, Dict, List, Tuple, Type

from .errors import ProtocolError
from .framing import (  # noqa: F401  (re-exported: the names of the wire format)
    HEADER_SIZE,
    KEEP_ALIVE,
    MAX_MESSAGE,
    TAIL,
    Message,
    MessageType,
    MoveCode,
    NotFoundCode,
    Reader,
    SensorKind,
    Writer,
)


# ---- Requests ----


@dataclass
class CreateRobotRequest(Message):
    TYPE = MessageType.CREATE_ROBOT
    NAME = "CreateRobot"
    DIRECTION = "request"
    robot_type: int = 0  #: -128 .. 127: the robot's outline file and start point

    def _write(self, writer: Writer) -> None:
        writer.signed_byte(self.robot_type)

    @classmethod
    def _read(cls, reader: Reader) -> "CreateRobotRequest":
        return cls(reader.signed_byte())


_SENSOR_PARAMETERS: Dict[int, Tuple[str, ...]] = {
    SensorKind.IR: ("angle", "range"),
    SensorKind.IR360: ("sweeping", "angle", "range"),
    SensorKind.LIGHT: ("distance", "angle"),
    SensorKind.PROXIMITY: ("range", "sector"),
    SensorKind.LINE: ("distance", "angle"),
}


@dataclass
class AddSensorRequest(Message):
    """Each kind writes only its own parameters (see SensorKind)."""

    TYPE = MessageType.ADD_SENSOR
    NAME = "AddSensor"
    DIRECTION = "request"
    kind: int = SensorKind.IR
    robot_id: int = 0
    angle: float = 0.0  #: degrees from the robot's heading
    range: float = 0.0  #: world units
    distance: float = 0.0  #: world units from the robot's centre
    sweeping: bool = False
    sector: int = 0

    def _write(self, writer: Writer) -> None:
        if self.kind not in _SENSOR_PARAMETERS:
            raise ValueError(f"unknown sensor kind {self.kind}")
        for name in _SENSOR_PARAMETERS[self.kind]:
            value = getattr(self, name)
            if name == "sweeping":
                writer.byte(1 if value else 0)
            elif name == "sector":
                writer.int32(value)
            else:
                writer.float32(value)
        writer.byte(self.kind).int32(self.robot_id)

    @classmethod
    def _read(cls, reader: Reader) -> "AddSensorRequest":
        message = cls(robot_id=reader.int32(), kind=reader.byte())
        for name in reversed(_SENSOR_PARAMETERS.get(message.kind, ())):
            if name == "sweeping":
                message.sweeping = reader.byte() != 0
            elif name == "sector":
                message.sector = reader.int32()
            else:
                setattr(message, name, reader.float32())
        return message

    def to_fields(self) -> Dict[str, Any]:
        fields: Dict[str, Any] = {
            name: getattr(self, name) for name in _SENSOR_PARAMETERS.get(self.kind, ())
        }
        fields.update(kind=int(self.kind), robot_id=self.robot_id)
        return fields


@dataclass
class MoveRequest(Message):
    TYPE = MessageType.MOVE
    NAME = "Move"
    DIRECTION = "request"
    code: int = MoveCode.STOP
    parameter: int = 0  #: recorded with the code; no effect on motion
    robot_id: int = 0

    def _write(self, writer: Writer) -> None:
        writer.signed_byte(self.code).signed_byte(self.parameter).int32(self.robot_id)

    @classmethod
    def _read(cls, reader: Reader) -> "MoveRequest":
        robot_id = reader.int32()
        parameter = reader.signed_byte()
        return cls(reader.signed_byte(), parameter, robot_id)


@dataclass
class _PollRequest(Message):
    DIRECTION = "request"
    robot_id: int = 0
    request_number: int = 0  #: echoed by the answer

    def _write(self, writer: Writer) -> None:
        writer.int32(self.robot_id).int32(self.request_number)

    @classmethod
    def _read(cls, reader: Reader) -> Any:
        request_number = reader.int32()
        return cls(reader.int32(), request_number)


class PollSensorsRequest(_PollRequest):
    TYPE = MessageType.POLL_SENSORS
    NAME = "PollSensors"


class PollEventsRequest(_PollRequest):
    TYPE = MessageType.POLL_EVENTS
    NAME = "PollEvents"


class EventQueueStatusRequest(_PollRequest):
    TYPE = MessageType.EVENT_QUEUE_STATUS
    NAME = "EventQueueStatus"


@dataclass
class SetSensorTargetRequest(Message):
    TYPE = MessageType.SET_SENSOR_TARGET
    NAME = "SetSensorTarget"
    DIRECTION = "request"
    first: float = 0.0  #: a turnable ray's target angle, degrees
    second: float = 0.0
    sensor_id: int = 0
    robot_id: int = 0

    def _write(self, writer: Writer) -> None:
        writer.float32(self.first).float32(self.second).int32(self.sensor_id)
        writer.int32(self.robot_id)

    @classmethod
    def _read(cls, reader: Reader) -> "SetSensorTargetRequest":
        robot_id = reader.int32()
        sensor_id = reader.int32()
        second = reader.float32()
        return cls(reader.float32(), second, sensor_id, robot_id)


def _write_list(writer: Writer, values: List[int]) -> None:
    for value in reversed(values):
        writer.signed_byte(value)
    writer.int32(len(values))


def _read_list(reader: Reader) -> List[int]:
    return [reader.signed_byte() for _ in range(reader.count(1))]


@dataclass
class StoreListsRequest(Message):
    """Two lists of numbers -128 .. 127 kept on the robot."""

    TYPE = MessageType.STORE_LISTS
    NAME = "StoreLists"
    DIRECTION = "request"
    list_a: List[int] = field(default_factory=list)
    list_b: List[int] = field(default_factory=list)
    robot_id: int = 0

    def _write(self, writer: Writer) -> None:
        _write_list(writer, self.list_a)
        _write_list(writer, self.list_b)
        writer.int32(self.robot_id)

    @classmethod
    def _read(cls, reader: Reader) -> "StoreListsRequest":
        robot_id = reader.int32()
        list_b = _read_list(reader)
        return cls(_read_list(reader), list_b, robot_id)


@dataclass
class SignalRequest(Message):
    TYPE = MessageType.SIGNAL
    NAME = "Signal"
    DIRECTION = "request"
    red: float = 0.0
    green: float = 0.0
    blue: float = 0.0
    code: int = 0
    reach: float = 0.0  #: compared with the squared distance; negative reaches every robot
    creator: int = 0
    robot_id: int = 0

    def _write(self, writer: Writer) -> None:
        writer.float32(self.red).float32(self.green).float32(self.blue).int32(self.code)
        writer.float32(self.reach).signed_byte(self.creator).int32(self.robot_id)

    @classmethod
    def _read(cls, reader: Reader) -> "SignalRequest":
        robot_id = reader.int32()
        creator = reader.signed_byte()
        reach = reader.float32()
        code = reader.int32()
        blue = reader.float32()
        green = reader.float32()
        return cls(reader.float32(), green, blue, code, reach, creator, robot_id)


@dataclass
class SetDriveRequest(Message):
    TYPE = MessageType.SET_DRIVE
    NAME = "SetDrive"
    DIRECTION = "request"
    forward: float = 0.0  #: speed factor (0.15 units per second each; Robot.drive converts)
    turn: float = 0.0  #: turning factor (25 degrees per second each), counter-clockwise
    robot_id: int = 0

    def _write(self, writer: Writer) -> None:
        writer.float32(self.forward).float32(self.turn).int32(self.robot_id)

    @classmethod
    def _read(cls, reader: Reader) -> "SetDriveRequest":
        robot_id = reader.int32()
        turn = reader.float32()
        return cls(reader.float32(), turn, robot_id)


@dataclass
class SayRequest(Message):
    TYPE = MessageType.SAY
    NAME = "Say"
    DIRECTION = "request"
    text: str = ""  #: at most 127 bytes of UTF-8
    robot_id: int = 0

    def _write(self, writer: Writer) -> None:
        writer.string(self.text).int32(self.robot_id)

    @classmethod
    def _read(cls, reader: Reader) -> "SayRequest":
        robot_id = reader.int32()
        return cls(reader.string(), robot_id)


@dataclass
class _RobotRequest(Message):
    DIRECTION = "request"
    robot_id: int = 0

    def _write(self, writer: Writer) -> None:
        writer.int32(self.robot_id)

    @classmethod
    def _read(cls, reader: Reader) -> Any:
        return cls(reader.int32())


class EnableScannerRequest(_RobotRequest):
    TYPE = MessageType.ENABLE_SCANNER
    NAME = "EnableScanner"


class StartScanRequest(_RobotRequest):
    TYPE = MessageType.START_SCAN
    NAME = "StartScan"


class GetScanCellsRequest(_RobotRequest):
    TYPE = MessageType.GET_SCAN_CELLS
    NAME = "GetScanCells"


class GetScanStatusRequest(_RobotRequest):
    TYPE = MessageType.GET_SCAN_STATUS
    NAME = "GetScanStatus"


@dataclass
class ChooseDirectionRequest(Message):
    TYPE = MessageType.CHOOSE_DIRECTION
    NAME = "ChooseDirection"
    DIRECTION = "request"
    index: int = 0  #: the chosen cell
    robot_id: int = 0

    def _write(self, writer: Writer) -> None:
        writer.int32(self.index).int32(self.robot_id)

    @classmethod
    def _read(cls, reader: Reader) -> "ChooseDirectionRequest":
        robot_id = reader.int32()
        return cls(reader.int32(), robot_id)


@dataclass
class ClockRequest(Message):
    TYPE = MessageType.GET_CLOCK
    NAME = "GetClock"
    DIRECTION = "request"
    request_number: int = 0

    def _write(self, writer: Writer) -> None:
        writer.int32(self.request_number)

    @classmethod
    def _read(cls, reader: Reader) -> "ClockRequest":
        return cls(reader.int32())


@dataclass
class WorkRequest(Message):
    """The controller computed `statements` statements since its last message and goes on.

    No answer. In a lockstep run it is the controller's request for one frame, and a
    controller that has sent one is waited for up to the simulator's work limit instead of
    the grace time (docs/protocol.md, "Lockstep").
    """

    TYPE = MessageType.WORK
    NAME = "Work"
    DIRECTION = "request"
    statements: int = 0

    def _write(self, writer: Writer) -> None:
        writer.int32(self.statements)

    @classmethod
    def _read(cls, reader: Reader) -> "WorkRequest":
        return cls(reader.int32())


# ---- Answers ----


@dataclass
class CreateRobotAnswer(Message):
    TYPE = MessageType.CREATE_ROBOT
    NAME = "CreateRobot"
    DIRECTION = "answer"
    robot_id: int = 0

    def _write(self, writer: Writer) -> None:
        writer.int32(self.robot_id)

    @classmethod
    def _read(cls, reader: Reader) -> "CreateRobotAnswer":
        return cls(reader.int32())


@dataclass
class AddSensorAnswer(Message):
    TYPE = MessageType.ADD_SENSOR
    NAME = "AddSensor"
    DIRECTION = "answer"
    sensor_id: int = 0

    def _write(self, writer: Writer) -> None:
        writer.int32(self.sensor_id)

    @classmethod
    def _read(cls, reader: Reader) -> "AddSensorAnswer":
        return cls(reader.int32())


@dataclass
class NotFoundAnswer(Message):
    TYPE = MessageType.NOT_FOUND
    NAME = "NotFound"
    DIRECTION = "answer"
    code: int = NotFoundCode.UNKNOWN_ROBOT

    def _write(self, writer: Writer) -> None:
        writer.byte(self.code)

    @classmethod
    def _read(cls, reader: Reader) -> "NotFoundAnswer":
        return cls(reader.byte())


@dataclass
class SensorReading:
    sensor_id: int = 0
    value: int = 0


@dataclass
class SensorReport(Message):
    """The answer to PollSensors; readings in the order the sensors were added."""

    TYPE = MessageType.POLL_SENSORS
    NAME = "PollSensors"
    DIRECTION = "answer"
    readings: List[SensorReading] = field(default_factory=list)
    track_collision: bool = False
    robot_collision: bool = False
    x: float = 0.0
    y: float = 0.0
    heading: float = 0.0  #: degrees counter-clockwise from +x, not normalised
    request_number: int = 0

    def _write(self, writer: Writer) -> None:
        for reading in self.readings:
            writer.int32(reading.value).int32(reading.sensor_id)
        writer.byte(len(self.readings))
        writer.byte(1 if self.track_collision else 0).byte(1 if self.robot_collision else 0)
        writer.float32(self.x).float32(self.y).float32(self.heading).int32(self.request_number)

    @classmethod
    def _read(cls, reader: Reader) -> "SensorReport":
        request_number = reader.int32()
        heading = reader.float32()
        y = reader.float32()
        x = reader.float32()
        robot_collision = reader.flag()
        track_collision = reader.flag()
        count = reader.byte()
        if count * 8 > reader.remaining():
            raise ProtocolError(f"the sensor report claims {count} sensors it cannot hold")
        readings = []
        for _ in range(count):
            sensor_id = reader.int32()
            readings.append(SensorReading(sensor_id, reader.int32()))
        readings.reverse()
        return cls(readings, track_collision, robot_collision, x, y, heading, request_number)

    @classmethod
    def from_fields(cls, fields: Dict[str, Any]) -> "SensorReport":
        values = dict(fields)
        values["readings"] = [SensorReading(**r) for r in fields.get("readings", [])]
        return cls(**values)


@dataclass
class ReportedEvent:
    x: float = 0.0
    y: float = 0.0
    code: int = 0
    last_move: int = 0
    last_move_param: int = 0
    creator: int = 0
    bearing: int = 0  #: degrees 0 .. 359 counter-clockwise from the robot's heading
    snapshot: List[SensorReading] = field(default_factory=list)


@dataclass
class EventReport(Message):
    """The answer to PollEvents; events oldest first."""

    TYPE = MessageType.POLL_EVENTS
    NAME = "PollEvents"
    DIRECTION = "answer"
    events: List[ReportedEvent] = field(default_factory=list)
    request_number: int = 0

    #: Bytes of one event without its snapshot, and of one snapshot pair.
    EVENT_SIZE: ClassVar[int] = 26
    PAIR_SIZE: ClassVar[int] = 8

    def _write(self, writer: Writer) -> None:
        for event in self.events:
            writer.float32(event.x).float32(event.y).int32(event.code)
            writer.int32(event.last_move).int32(event.last_move_param).signed_byte(event.creator)
            writer.int32(event.bearing)
            for pair in event.snapshot:
                writer.int32(pair.sensor_id).int32(pair.value)
            writer.byte(len(event.snapshot))
        writer.int32(len(self.events)).int32(self.request_number)

    @classmethod
    def _read(cls, reader: Reader) -> "EventReport":
        request_number = reader.int32()
        events = []
        for _ in range(reader.count(cls.EVENT_SIZE)):
            pairs = reader.byte()
            if pairs * cls.PAIR_SIZE > reader.remaining():
                raise ProtocolError(f"an event claims {pairs} snapshot pairs it cannot hold")
            snapshot = []
            for _ in range(pairs):
                value = reader.int32()
                snapshot.append(SensorReading(reader.int32(), value))
            snapshot.reverse()
            bearing = reader.int32()
            creator = reader.signed_byte()
            last_move_param = reader.int32()
            last_move = reader.int32()
            code = reader.int32()
            y = reader.float32()
            x = reader.float32()
            events.append(
                ReportedEvent(x, y, code, last_move, last_move_param, creator, bearing, snapshot)
            )
        events.reverse()
        return cls(events, request_number)

    @classmethod
    def from_fields(cls, fields: Dict[str, Any]) -> "EventReport":
        events = []
        for event in fields.get("events", []):
            values = dict(event)
            values["snapshot"] = [SensorReading(**r) for r in event.get("snapshot", [])]
            events.append(ReportedEvent(**values))
        return cls(events, fields["request_number"])


@dataclass
class ScanCellsAnswer(Message):
    """The answer to GetScanCells: busy, or the cells of the last sweep (cell 0 first)."""

    TYPE = MessageType.GET_SCAN_CELLS
    NAME = "GetScanCells"
    DIRECTION = "answer"
    busy: bool = False
    cells: List[int] = field(default_factory=list)

    def _write(self, writer: Writer) -> None:
        if self.busy:
            writer.byte(0)
            return
        for cell in reversed(self.cells):
            writer.int32(cell)
        writer.int32(len(self.cells)).byte(1)

    @classmethod
    def _read(cls, reader: Reader) -> "ScanCellsAnswer":
        form = reader.byte()
        if form == 0:
            return cls(busy=True)
        if form != 1:
            raise ProtocolError(f"the cell report has the form byte {form}")
        return cls(False, [reader.int32() for _ in range(reader.count(4))])

    def to_fields(self) -> Dict[str, Any]:
        return {"busy": True} if self.busy else {"busy": False, "cells": list(self.cells)}


@dataclass
class ScanStatusAnswer(Message):
    TYPE = MessageType.GET_SCAN_STATUS
    NAME = "GetScanStatus"
    DIRECTION = "answer"
    blocked: bool = False  #: the last drive was ended by a wall
    idle: bool = False  #: no sweep, turn or drive in progress

    def _write(self, writer: Writer) -> None:
        writer.byte(1 if self.blocked else 0).byte(1 if self.idle else 0)

    @classmethod
    def _read(cls, reader: Reader) -> "ScanStatusAnswer":
        idle = reader.flag()
        return cls(reader.flag(), idle)


@dataclass
class EventQueueStatusAnswer(Message):
    """The events waiting in a robot's queue and those its full queue has dropped."""

    TYPE = MessageType.EVENT_QUEUE_STATUS
    NAME = "EventQueueStatus"
    DIRECTION = "answer"
    queued: int = 0
    dropped: int = 0
    request_number: int = 0

    def _write(self, writer: Writer) -> None:
        writer.int32(self.queued).int32(self.dropped).int32(self.request_number)

    @classmethod
    def _read(cls, reader: Reader) -> "EventQueueStatusAnswer":
        request_number = reader.int32()
        dropped = reader.int32()
        return cls(reader.int32(), dropped, request_number)


@dataclass
class ClockAnswer(Message):
    """The simulated time since the simulator started, whole seconds and microseconds."""

    TYPE = MessageType.GET_CLOCK
    NAME = "GetClock"
    DIRECTION = "answer"
    seconds: int = 0
    microseconds: int = 0
    request_number: int = 0

    def _write(self, writer: Writer) -> None:
        writer.int32(self.seconds).int32(self.microseconds).int32(self.request_number)

    @classmethod
    def _read(cls, reader: Reader) -> "ClockAnswer":
        request_number = reader.int32()
        microseconds = reader.int32()
        return cls(reader.int32(), microseconds, request_number)

    @property
    def time(self) -> float:
        """The time in seconds."""
        return self.seconds + self.microseconds / 1e6


#: Every message class by (name, direction), e.g. ("AddSensor", "request").
MESSAGES: Dict[Tuple[str, str], Type[Message]] = {
    (cls.NAME, cls.DIRECTION): cls
    for cls in (
        CreateRobotRequest,
        AddSensorRequest,
        MoveRequest,
        PollSensorsRequest,
        SetSensorTargetRequest,
        StoreListsRequest,
        SignalRequest,
        SetDriveRequest,
        SayRequest,
        PollEventsRequest,
        EventQueueStatusRequest,
        EnableScannerRequest,
        StartScanRequest,
        GetScanCellsRequest,
        ChooseDirectionRequest,
        GetScanStatusRequest,
        ClockRequest,
        WorkRequest,
        CreateRobotAnswer,
        AddSensorAnswer,
        NotFoundAnswer,
        SensorReport,
        EventReport,
        ScanCellsAnswer,
        ScanStatusAnswer,
        EventQueueStatusAnswer,
        ClockAnswer,
    )
}
