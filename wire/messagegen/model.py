"""The model of the message description: messages, the records they carry, their fields, and
the sensor kinds, as wire/messages.json gives them once reader.py has checked it."""

from __future__ import annotations

from dataclasses import dataclass, field
from typing import Any, Dict, Iterator, List, Optional, Tuple

HEADER_SIZE = 5
CAPACITY = 500
# Wire type -> (bytes on the wire, C++ type of the record member).
SCALARS: Dict[str, Tuple[int, str]] = {
    "int8": (1, "int8_t"),
    "uint8": (1, "uint8_t"),
    "bool8": (1, "bool"),
    "flag": (1, "bool"),
    "int32": (4, "int32_t"),
    "float32": (4, "float"),
    "text": (1, "std::string"),  # the count byte; the characters vary
}
COUNT_TYPES = ("int8", "int32")
ROOM_RULES = ("ignore", "refuse", "clamp")


class DescriptionError(Exception):
    """A mistake in the description; the text names where it is."""


def camel(name: str) -> str:
    """robot_id -> robotId: the C++ name of a field."""
    head, *rest = name.split("_")
    return head + "".join(part[:1].upper() + part[1:] for part in rest)


@dataclass
class Field:
    name: str
    type: str
    doc: str = ""
    enum: Optional[str] = None
    default: Any = None
    # A group: the items, their count after them, element 0 written first or last.
    item: str = ""
    item_layout: List[str] = field(default_factory=list)
    cxx_item: Optional[str] = None
    element0: str = "first"
    count: str = "int32"
    max: Optional[str] = None
    room: str = "refuse"
    count_member: Optional[str] = None
    item_struct: Optional[Dict[str, str]] = None
    size_constant: Optional[str] = None
    nested: List["Field"] = field(default_factory=list)
    pieces: Optional[Dict[str, str]] = None
    # A choice: the byte written after the fields it chooses.
    choice_fields: List["Field"] = field(default_factory=list)
    cases: List["Case"] = field(default_factory=list)
    unknown: str = "refuse"
    listed: str = "after"

    @property
    def cxx(self) -> str:
        return camel(self.name)

    @property
    def is_group(self) -> bool:
        return self.type == "group"

    @property
    def is_choice(self) -> bool:
        return self.type == "choice"


@dataclass
class Case:
    byte: int
    value: str  # the member's value as C++: "SensorKind::IR", "true"
    json_value: Any  # the member's value in an example: 1, True
    fields: List[str]
    label: str


@dataclass
class Record:
    name: str
    doc: str
    fields: List[Field]  # writing order
    members: List[str]  # declaration order: field names and count members
    item_record: bool = False
    uses: List[Tuple["Message", str]] = field(default_factory=list)
    examples: List[Tuple["Message", str, Dict[str, Any]]] = field(default_factory=list)

    def every_field(self) -> Iterator[Field]:
        """The record's fields, those a choice chooses included, in writing order."""
        for f in self.fields:
            if f.is_choice:
                yield from f.choice_fields
            yield f

    def field_named(self, name: str) -> Optional[Field]:
        return next((f for f in self.every_field() if f.name == name), None)

    def choice(self) -> Optional[Field]:
        return next((f for f in self.fields if f.is_choice), None)

    def can_refuse(self) -> bool:
        """Whether its decoder can find a message impossible (and so returns bool)."""
        return any(group_can_refuse(f) for f in self.every_field()) or any(
            f.is_choice and f.unknown == "refuse" for f in self.fields
        )


@dataclass
class Message:
    name: str
    code: int
    doc: str
    directions: Dict[str, Record] = field(default_factory=dict)


@dataclass
class SensorKind:
    code: int
    name: str
    script_name: str
    doc: str
    arguments: List[str]
    wire: List[str]


@dataclass
class Description:
    constants: Dict[str, Tuple[int, str]]
    enums: Dict[str, Tuple[str, List[Tuple[str, int, str]]]]
    sensor_kinds: List[SensorKind]
    items: Dict[str, Record]
    records: Dict[str, Record]  # message records, in order of first use
    messages: List[Message]


def group_can_refuse(f: Field) -> bool:
    return f.is_group and (f.room == "refuse" or f.max is not None or
                           any(group_can_refuse(n) for n in f.nested))
