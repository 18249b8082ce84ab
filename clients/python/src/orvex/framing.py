"""The framing and field encodings of the simulator's controller protocol, and the base of the
message classes in ``orvex.wire``.

Every message is: the type byte, the total length as a big-endian unsigned 32-bit number, the
payload fields in writing order, and the tail byte 2. Integers are big-endian, floats are
little-endian IEEE singles, a string is its bytes last-first followed by a count byte. A reader
takes the fields off from the end, so it reads them in the reverse order of writing.
"""


from __future__ import annotations

import dataclasses
import struct
from enum import IntEnum
from typing import Any, ClassVar, Dict, Type, TypeVar

from .errors import ProtocolError

HEADER_SIZE = 5
TAIL = 2
MAX_MESSAGE = 500
KEEP_ALIVE = bytes((0, 0, 0, 0, 6, 0))

_INT = struct.Struct(">i")
_FLOAT = struct.Struct("<f")
_LENGTH = struct.Struct(">I")


class MessageType(IntEnum):
    """Byte 0 of an application message."""

    CREATE_ROBOT = 1
    ADD_SENSOR = 2
    NOT_FOUND = 3
    MOVE = 10
    POLL_SENSORS = 11
    SET_SENSOR_TARGET = 12
    STORE_LISTS = 13
    SIGNAL = 14
    SET_DRIVE = 15
    SAY = 20
    POLL_EVENTS = 21
    EVENT_QUEUE_STATUS = 22
    ENABLE_SCANNER = 50
    START_SCAN = 51
    GET_SCAN_CELLS = 52
    CHOOSE_DIRECTION = 53
    GET_SCAN_STATUS = 54
    GET_CLOCK = 60
    WORK = 61


class SensorKind(IntEnum):
    """The kind byte of AddSensor."""

    IR = 1  #: infra-red ray: angle, range
    IR360 = 2  #: turnable infra-red ray: sweeping, angle, range
    LIGHT = 3  #: light sensor: distance, angle
    PROXIMITY = 4  #: proximity sensor: range, sector
    LINE = 5  #: line sensor: distance, angle


class NotFoundCode(IntEnum):
    """The code byte of a NotFound answer."""

    UNKNOWN_ROBOT = 1
    UNKNOWN_SENSOR = 2
    SENSOR_LIMIT = 3
    BAD_NUMBER = 4  #: a float field is NaN or infinite, or a drive factor is too large
    ROBOT_LIMIT = 5  #: CreateRobot: the controller or the world has the most robots there may be


class MoveCode(IntEnum):
    """The code byte of Move."""

    STOP = 0
    FORWARD = 1
    BACKWARD = 2
    LEFT = 3  #: turn counter-clockwise on the spot
    RIGHT = 4  #: turn clockwise on the spot


class Writer:
    """Builds one message: fields are appended in writing order, ``finish`` adds the tail
    byte and the length field."""

    __slots__ = ("_data",)

    def __init__(self, message_type: int) -> None:
        self._data = bytearray((message_type & 0xFF, 0, 0, 0, HEADER_SIZE))

    def byte(self, value: int) -> "Writer":
        """One byte; -128 .. 255 (negative numbers as their two's complement)."""
        if not -128 <= value <= 255:
            raise ValueError(f"{value} does not fit into a byte field")
        self._data.append(value & 0xFF)
        return self

    def signed_byte(self, value: int) -> "Writer":
        """One byte holding a signed number -128 .. 127."""
        if not -128 <= value <= 127:
            raise ValueError(f"{value} is outside -128 .. 127")
        self._data.append(value & 0xFF)
        return self

    def int32(self, value: int) -> "Writer":
        """Four bytes, big-endian two's complement."""
        try:
            self._data += _INT.pack(value)
        except struct.error:
            raise ValueError(f"{value} does not fit into an int32 field") from None
        return self

    def float32(self, value: float) -> "Writer":
        """Four bytes, IEEE-754 single precision, little-endian."""
        try:
            self._data += _FLOAT.pack(value)
        except (struct.error, OverflowError):
            raise ValueError(f"{value} does not fit into a float32 field") from None
        return self

    def string(self, text: str) -> "Writer":
        """The UTF-8 bytes of `text` last-first, then their count (at most 127)."""
        data = text.encode("utf-8")
        if len(data) > 127:
            raise ValueError(f"a text field holds at most 127 bytes, not {len(data)}")
        self._data += data[::-1]
        self._data.append(len(data))
        return self

    def finish(self) -> bytes:
        """The whole message as it goes on the wire."""
        self._data.append(TAIL)
        if len(self._data) > MAX_MESSAGE:
            raise ValueError(f"a message holds at most {MAX_MESSAGE} bytes, not {len(self._data)}")
        _LENGTH.pack_into(self._data, 1, len(self._data))
        return bytes(self._data)


class Reader:
    """Takes the fields of one whole message (header included) off from its end. Taking more
    than the payload holds, or leaving payload behind, raises ProtocolError."""

    __slots__ = ("_data", "_end", "_what")

    def __init__(self, data: bytes, what: str = "message") -> None:
        self._data = data
        self._end = len(data)
        self._what = what

    def _take(self, size: int) -> int:
        if self._end - size < HEADER_SIZE:
            raise ProtocolError(f"the {self._what} is too short ({len(self._data)} bytes)")
        self._end -= size
        return self._end

    def remaining(self) -> int:
        """Payload bytes not taken yet."""
        return self._end - HEADER_SIZE

    def tail(self) -> None:
        """Takes the tail byte, which must be 2."""
        value = self.byte()
        if value != TAIL:
            raise ProtocolError(f"the {self._what} ends with {value}, not with the tail byte 2")

    def byte(self) -> int:
        return self._data[self._take(1)]

    def signed_byte(self) -> int:
        value = self._data[self._take(1)]
        return value - 256 if value > 127 else value

    def flag(self) -> bool:
        """A byte that must be 0 or 1."""
        value = self.byte()
        if value > 1:
            raise ProtocolError(f"the {self._what} has {value} where a flag (0 or 1) belongs")
        return value == 1

    def int32(self) -> int:
        return _INT.unpack_from(self._data, self._take(4))[0]

    def float32(self) -> float:
        return _FLOAT.unpack_from(self._data, self._take(4))[0]

    def count(self, item_size: int) -> int:
        """An int32 count of items of `item_size` bytes that the rest must be able to hold."""
        value = self.int32()
        if value < 0 or value * item_size > self.remaining():
            raise ProtocolError(f"the {self._what} claims {value} items it cannot hold")
        return value

    def string(self) -> str:
        size = self.signed_byte()
        if size <= 0:
            return ""
        start = self._take(size)
        text = self._data[start : start + size][::-1].split(b"\0", 1)[0]
        return text.decode("utf-8", errors="replace")

    def done(self) -> None:
        """Checks that every payload byte was taken."""
        if self._end != HEADER_SIZE:
            raise ProtocolError(f"the {self._what} has {self.remaining()} bytes too many")


M = TypeVar("M", bound="Message")


class Message:
    """Base of every message class: its type, name and direction, and the generic parts of
    encoding and decoding."""

    TYPE: ClassVar[int]
    NAME: ClassVar[str]
    DIRECTION: ClassVar[str]  # "request" (controller to simulator) or "answer"

    def encode(self) -> bytes:
        """The message as it goes on the wire."""
        writer = Writer(self.TYPE)
        self._write(writer)
        return writer.finish()

    @classmethod
    def decode(cls: Type[M], data: bytes) -> M:
        """The message in `data` (one whole message); ProtocolError when it is not one."""
        if len(data) < HEADER_SIZE + 1 or data[0] != cls.TYPE:
            raise ProtocolError(f"not a {cls.NAME} {cls.DIRECTION}: {data[:1].hex()}")
        if _LENGTH.unpack_from(data, 1)[0] != len(data):
            raise ProtocolError(f"the {cls.NAME} {cls.DIRECTION} has a wrong length field")
        reader = Reader(data, f"{cls.NAME} {cls.DIRECTION}")
        reader.tail()
        message = cls._read(reader)
        reader.done()
        return message

    def to_fields(self) -> Dict[str, Any]:
        """The fields as plain values, as in the protocol vectors file."""
        return dataclasses.asdict(self)  # type: ignore[call-overload]

    @classmethod
    def from_fields(cls: Type[M], fields: Dict[str, Any]) -> M:
        """The message with the given fields (the inverse of to_fields)."""
        return cls(**fields)

    def _write(self, writer: Writer) -> None:
        raise NotImplementedError

    @classmethod
    def _read(cls: Type[M], reader: Reader) -> M:
        raise NotImplementedError
