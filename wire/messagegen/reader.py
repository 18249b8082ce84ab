"""Reads wire/messages.json into the model, checking every entry: a mistake raises
DescriptionError with a text that names the entry."""

from __future__ import annotations

import json
from pathlib import Path
from typing import Any, Dict, Iterator, List, Tuple

from .model import (CAPACITY, COUNT_TYPES, HEADER_SIZE, ROOM_RULES, SCALARS, Case, Description,
                    DescriptionError, Field, Message, Record, SensorKind)


def need(entry: Dict[str, Any], key: str, where: str, kind: type = str) -> Any:
    """`entry[key]`, which must be there and of `kind`; else DescriptionError at `where`."""
    if key not in entry:
        raise DescriptionError(f"{where}: no \"{key}\"")
    value = entry[key]
    if not isinstance(value, kind) or (kind is int and isinstance(value, bool)):
        raise DescriptionError(f"{where}: \"{key}\" should be a {kind.__name__}")
    return value


def only_keys(entry: Dict[str, Any], allowed: Tuple[str, ...], where: str) -> None:
    """DescriptionError at `where` when `entry` has a key outside `allowed`."""
    unknown = sorted(set(entry) - set(allowed))
    if unknown:
        raise DescriptionError(f"{where}: unknown key \"{unknown[0]}\"")


SCALAR_KEYS = ("name", "type", "doc", "enum", "default")
GROUP_KEYS = SCALAR_KEYS + ("item", "item_layout", "cxx_item", "element0", "count", "max",
                            "room", "count_member", "item_struct", "size_constant", "with",
                            "pieces")
CHOICE_KEYS = SCALAR_KEYS + ("fields", "cases", "cases_from", "unknown", "listed")
PIECES = ("begin", "append", "finish", "take_head", "take_item", "overhead_constant")


class Reader:
    """Builds the model from the JSON text, checking each entry as it goes."""

    def __init__(self, text: Dict[str, Any]) -> None:
        self.text = text
        self.constants: Dict[str, Tuple[int, str]] = {}
        self.enums: Dict[str, Tuple[str, List[Tuple[str, int, str]]]] = {}
        self.kinds: List[SensorKind] = []
        self.items: Dict[str, Record] = {}
        self.records: Dict[str, Record] = {}
        self.size_constants: Dict[str, str] = {}

    def read(self) -> Description:
        """The whole description, checked."""
        only_keys(self.text, ("about", "constants", "enums", "sensor_kinds", "records",
                              "messages"), "the description")
        for i, entry in enumerate(self.text.get("constants", [])):
            where = f"constants[{i}]"
            only_keys(entry, ("name", "value", "doc"), where)
            name = need(entry, "name", where)
            value = need(entry, "value", where, int)
            self.unique_constant(name, where)
            self.constants[name] = (value, entry.get("doc", ""))
        for i, entry in enumerate(self.text.get("enums", [])):
            self.read_enum(entry, f"enums[{i}]")
        self.read_sensor_kinds()
        for i, entry in enumerate(self.text.get("records", [])):
            where = f"records[{i}]"
            only_keys(entry, ("name", "doc", "fields"), where)
            name = need(entry, "name", where)
            if name in self.items:
                raise DescriptionError(f"{where}: the record {name} is described twice")
            fields = [self.read_field(f, f"{where} ({name}).fields[{j}]")
                      for j, f in enumerate(need(entry, "fields", where, list))]
            for f in fields:
                if f.type not in SCALARS or f.type == "text":
                    raise DescriptionError(
                        f"{where} ({name}): the items of a group hold fixed-size scalar "
                        f"fields only, not \"{f.name}\" ({f.type})")
            self.items[name] = Record(name, entry.get("doc", ""), fields,
                                      [f.name for f in fields], item_record=True)
        messages = [self.read_message(m, f"messages[{i}]")
                    for i, m in enumerate(need(self.text, "messages", "the description", list))]
        codes: Dict[int, str] = {}
        names: Dict[str, int] = {}
        for m in messages:
            if m.code in codes:
                raise DescriptionError(f"message {m.name}: code {m.code} is also {codes[m.code]}'s")
            if m.name in names:
                raise DescriptionError(f"message {m.name} is described twice")
            codes[m.code] = m.name
            names[m.name] = m.code
        for record in self.records.values():
            self.check_record(record)
        return Description(self.constants, self.enums, self.kinds, self.items, self.records,
                           messages)

    def unique_constant(self, name: str, where: str) -> None:
        """DescriptionError when the constant `name` is already defined."""
        if name in self.constants or name in self.size_constants:
            raise DescriptionError(f"{where}: the constant {name} is defined twice")

    def read_enum(self, entry: Dict[str, Any], where: str) -> None:
        """Reads one enum: its values must be distinct bytes."""
        only_keys(entry, ("name", "doc", "values"), where)
        name = need(entry, "name", where)
        values = []
        for j, v in enumerate(need(entry, "values", where, list)):
            vw = f"{where} ({name}).values[{j}]"
            values.append((need(v, "name", vw), need(v, "value", vw, int), v.get("doc", "")))
        if len({v[1] for v in values}) != len(values) or not all(0 <= v[1] <= 255
                                                                  for v in values):
            raise DescriptionError(f"{where} ({name}): values must be distinct bytes")
        self.enums[name] = (entry.get("doc", ""), values)

    def read_sensor_kinds(self) -> None:
        """Reads the sensor kinds (kept in code order) and makes the enum SensorKind of them."""
        for i, entry in enumerate(self.text.get("sensor_kinds", [])):
            where = f"sensor_kinds[{i}]"
            only_keys(entry, ("code", "name", "script_name", "doc", "arguments", "wire"), where)
            kind = SensorKind(need(entry, "code", where, int), need(entry, "name", where),
                              need(entry, "script_name", where), entry.get("doc", ""),
                              need(entry, "arguments", where, list),
                              need(entry, "wire", where, list))
            if sorted(kind.arguments) != sorted(kind.wire) or len(set(kind.wire)) != len(
                    kind.wire):
                raise DescriptionError(
                    f"{where} ({kind.name}): \"arguments\" and \"wire\" must name the same "
                    "parameters, each once")
            for other in self.kinds:
                if kind.code == other.code or kind.name == other.name or \
                        kind.script_name == other.script_name:
                    raise DescriptionError(f"{where} ({kind.name}): code, name or script name "
                                           f"is also {other.name}'s")
            self.kinds.append(kind)
        self.kinds.sort(key=lambda k: k.code)
        if self.kinds:
            values = [(k.name, k.code, k.doc) for k in self.kinds]
            self.enums["SensorKind"] = ("The sensor kind byte of AddSensor.", values)

    def read_field(self, entry: Dict[str, Any], where: str, nested: bool = False) -> Field:
        """One field of a record; `nested` for the fields of a choice or of an item, which make
        no choice of their own."""
        name = need(entry, "name", where)
        where = f"{where} ({name})"
        wire_type = need(entry, "type", where)
        f = Field(name, wire_type, entry.get("doc", ""), entry.get("enum"), entry.get("default"))
        if wire_type in SCALARS:
            only_keys(entry, SCALAR_KEYS, where)
            if f.enum is not None:
                if wire_type != "uint8":
                    raise DescriptionError(f"{where}: an enum travels as a uint8")
                self.check_enum_default(f, where)
        elif wire_type == "group":
            only_keys(entry, GROUP_KEYS, where)
            self.read_group(f, entry, where, nested)
        elif wire_type == "choice" and not nested:
            only_keys(entry, CHOICE_KEYS, where)
            self.read_choice(f, entry, where)
        else:
            raise DescriptionError(f"{where}: unknown type \"{wire_type}\"")
        return f

    def check_enum_default(self, f: Field, where: str) -> None:
        """The enum of `f` exists and has its default, the first value when none is given."""
        if f.enum not in self.enums:
            raise DescriptionError(f"{where}: unknown enum \"{f.enum}\"")
        names = [v[0] for v in self.enums[f.enum][1]]
        if f.default is None:
            f.default = names[0]
        elif f.default not in names:
            raise DescriptionError(f"{where}: {f.enum} has no value {f.default}")

    def read_group(self, f: Field, entry: Dict[str, Any], where: str, nested: bool) -> None:
        """The group keys of `f`, checked against each other."""
        f.item = need(entry, "item", where)
        f.cxx_item = entry.get("cxx_item")
        f.element0 = entry.get("element0", "first")
        f.count = entry.get("count", "int32")
        f.max = entry.get("max")
        f.room = entry.get("room", "refuse")
        f.count_member = entry.get("count_member")
        f.item_struct = entry.get("item_struct")
        f.size_constant = entry.get("size_constant")
        f.pieces = entry.get("pieces")
        if f.element0 not in ("first", "last"):
            raise DescriptionError(f"{where}: \"element0\" is \"first\" or \"last\"")
        if f.count not in COUNT_TYPES:
            raise DescriptionError(f"{where}: a count is an int8 or an int32")
        if f.room not in ROOM_RULES:
            raise DescriptionError(f"{where}: \"room\" is one of {', '.join(ROOM_RULES)}")
        if f.item in SCALARS:
            if f.item == "text" or "item_layout" in entry:
                raise DescriptionError(f"{where}: scalar items are fixed-size and have no layout")
        elif f.item in self.items:
            record = self.items[f.item]
            f.item_layout = entry.get("item_layout", record.members)
            if sorted(f.item_layout) != sorted(record.members):
                raise DescriptionError(
                    f"{where}: \"item_layout\" must list every field of {f.item} once")
        else:
            raise DescriptionError(f"{where}: unknown item \"{f.item}\"")
        if f.max is not None and f.max not in self.constants:
            raise DescriptionError(f"{where}: unknown constant \"{f.max}\"")
        if (f.max is None) != (f.count_member is None):
            raise DescriptionError(
                f"{where}: a group with a \"max\" is stored in an array with a "
                "\"count_member\", one without in a vector")
        if f.room == "ignore" and f.max is None:
            raise DescriptionError(f"{where}: a group that ignores the room needs a \"max\"")
        if f.room == "clamp" and f.max is not None:
            raise DescriptionError(f"{where}: a clamped group has no \"max\"")
        if f.size_constant is not None:
            self.unique_constant(f.size_constant, where)
            self.size_constants[f.size_constant] = where
        f.nested = [self.read_field(n, f"{where}.with[{j}]", nested=True)
                    for j, n in enumerate(entry.get("with", []))]
        for n in f.nested:
            if n.type != "group" or n.nested or n.max is not None or n.item not in self.items:
                raise DescriptionError(
                    f"{where}: \"with\" holds groups of records without \"max\"")
        if f.nested and (f.item_struct is None or f.pieces is None):
            raise DescriptionError(
                f"{where}: items with groups of their own need an \"item_struct\" and "
                "\"pieces\"")
        if f.item_struct is not None and (not f.nested or set(f.item_struct) !=
                                          {"name", "record_member"}):
            raise DescriptionError(
                f"{where}: \"item_struct\" names the item's struct and its record member, "
                "for items with groups of their own")
        if f.pieces is not None:
            if nested or set(f.pieces) != set(PIECES) or f.element0 != "first" or f.max:
                raise DescriptionError(
                    f"{where}: \"pieces\" names {', '.join(PIECES)} for a top-level group "
                    "of records stored in a vector, element 0 first")
            self.unique_constant(f.pieces["overhead_constant"], where)
            self.size_constants[f.pieces["overhead_constant"]] = where

    def read_choice(self, f: Field, entry: Dict[str, Any], where: str) -> None:
        """The choice keys of `f`: its fields and cases, from the sensor kinds or given."""
        f.unknown = entry.get("unknown", "refuse")
        f.listed = entry.get("listed", "after")
        if f.unknown not in ("accept", "refuse") or f.listed not in ("before", "after"):
            raise DescriptionError(
                f"{where}: \"unknown\" is accept or refuse, \"listed\" before or after")
        f.choice_fields = [self.read_field(c, f"{where}.fields[{j}]", nested=True)
                           for j, c in enumerate(entry.get("fields", []))]
        names = {c.name for c in f.choice_fields}
        if "cases_from" in entry:
            if entry["cases_from"] != "sensor_kinds" or f.enum != "SensorKind":
                raise DescriptionError(
                    f"{where}: cases come only from the sensor kinds, for the enum SensorKind")
            f.cases = [Case(k.code, f"SensorKind::{k.name}", k.code, k.wire, k.name)
                       for k in self.kinds]
        else:
            if f.enum is not None:
                raise DescriptionError(f"{where}: an enum choice takes its cases from a table")
            for j, c in enumerate(need(entry, "cases", where, list)):
                cw = f"{where}.cases[{j}]"
                value = c.get("value")
                if not isinstance(value, bool):
                    raise DescriptionError(f"{cw}: \"value\" is true or false")
                f.cases.append(Case(need(c, "byte", cw, int), "true" if value else "false",
                                    value, need(c, "fields", cw, list),
                                    "true" if value else "false"))
            if sorted(c.json_value for c in f.cases) != [False, True] or f.unknown != "refuse":
                raise DescriptionError(
                    f"{where}: a true-or-false choice has one case for each and refuses "
                    "other bytes")
        if f.enum is not None:
            self.check_enum_default(f, where)
        bytes_seen = [c.byte for c in f.cases]
        if len(set(bytes_seen)) != len(bytes_seen) or not all(0 <= b <= 255 for b in bytes_seen):
            raise DescriptionError(f"{where}: the cases need distinct bytes")
        for c in f.cases:
            for name in c.fields:
                if name not in names:
                    raise DescriptionError(
                        f"{where}: case {c.label} names \"{name}\", not a field of the choice")
            if len(set(c.fields)) != len(c.fields):
                raise DescriptionError(f"{where}: case {c.label} names a field twice")

    def read_message(self, entry: Dict[str, Any], where: str) -> Message:
        """One message with its request and answer, their records registered."""
        name = need(entry, "name", where)
        where = f"{where} ({name})"
        only_keys(entry, ("name", "code", "doc", "request", "answer"), where)
        message = Message(name, need(entry, "code", where, int), entry.get("doc", ""))
        if not 1 <= message.code <= 127:
            raise DescriptionError(f"{where}: a code is 1 to 127 (0 is the control messages')")
        for direction in ("request", "answer"):
            if direction in entry:
                use = entry[direction]
                uw = f"{where} {direction}"
                only_keys(use, ("record", "doc", "fields", "members", "examples"), uw)
                record = self.record_of(use, uw)
                for other, other_direction in record.uses:
                    if other_direction != direction:
                        raise DescriptionError(
                            f"{uw}: {record.name} is already {other.name}'s {other_direction}")
                record.uses.append((message, direction))
                for j, example in enumerate(use.get("examples", [])):
                    ew = f"{uw} examples[{j}]"
                    record.examples.append((message, direction, {
                        "note": need(example, "note", ew),
                        "fields": need(example, "fields", ew, dict)}))
                message.directions[direction] = record
        if not message.directions:
            raise DescriptionError(f"{where}: neither a request nor an answer")
        return message

    def record_of(self, use: Dict[str, Any], where: str) -> Record:
        """The record a request or answer names: described here, or already described by an
        earlier message."""
        name = need(use, "record", where)
        if name in self.items:
            raise DescriptionError(f"{where}: {name} is an item record")
        if "fields" not in use:
            if name not in self.records:
                raise DescriptionError(f"{where}: {name} has no fields (described nowhere)")
            return self.records[name]
        if name in self.records:
            raise DescriptionError(f"{where}: the fields of {name} are described twice")
        fields = [self.read_field(f, f"{where}.fields[{j}]")
                  for j, f in enumerate(need(use, "fields", where, list))]
        record = Record(name, use.get("doc", ""), fields, [])
        written = [f.name for f in record.every_field()]
        written += [f.count_member for f in record.every_field() if f.count_member]
        if len(set(written)) != len(written):
            raise DescriptionError(f"{where}: two fields of {name} share a name")
        if sum(1 for f in fields if f.is_choice) > 1:
            raise DescriptionError(f"{where}: a record makes at most one choice")
        for f in record.every_field():
            if f.pieces is not None and (f not in fields or fields.index(f) != 0):
                raise DescriptionError(f"{where}: a group written in pieces comes first")
        record.members = use.get("members", [n for n in member_order(record)])
        if sorted(record.members) != sorted(written):
            raise DescriptionError(
                f"{where}: \"members\" must list every field and count member of {name} once")
        self.records[name] = record
        return record

    def check_record(self, record: Record) -> None:
        """The examples name real fields, and the fullest message still fits."""
        where = f"record {record.name}"
        for message, direction, example in record.examples:
            check_example(record, example["fields"],
                          f"{where}: example \"{example['note']}\"", self.items)
        size = HEADER_SIZE
        for f in record.every_field():
            size = grow(size, f, self.constants, self.items, where)
        size += 1  # the tail
        if size > CAPACITY:
            raise DescriptionError(f"{where}: its fullest message takes {size} bytes, more than "
                                   f"{CAPACITY}")


def member_order(record: Record) -> Iterator[str]:
    for f in record.every_field():
        if f.count_member:
            yield f.count_member
        yield f.name


def grow(size: int, f: Field, constants: Dict[str, Tuple[int, str]], items: Dict[str, Record],
         where: str) -> int:
    """`size` after the fullest form of `f` (its groups at their "max") has been appended, by
    NetMessage's rule that a four-byte field needs length + 4 < 500."""

    def push(size: int, width: int) -> int:
        if size + width > CAPACITY or (width == 4 and size + width >= CAPACITY):
            raise DescriptionError(f"{where}: with its groups full, field {f.name} no longer "
                                   f"fits into one message ({CAPACITY} bytes)")
        return size + width

    if f.type in SCALARS:
        return push(size, SCALARS[f.type][0])
    if f.is_choice:
        return push(size, 1)
    if f.max is not None:
        widths = [SCALARS[f.item][0]] if f.item in SCALARS else [
            SCALARS[i.type][0] for i in items[f.item].fields]
        for _ in range(constants[f.max][0]):
            for width in widths:
                size = push(size, width)
    return push(size, SCALARS[f.count][0])


def check_example(record: Record, values: Dict[str, Any], where: str,
                  items: Dict[str, Record]) -> None:
    """DescriptionError at `where` when an example names a field `record` does not have or
    gives one a value of the wrong kind."""
    names = {f.name: f for f in record.every_field()}
    for key, value in values.items():
        if key not in names:
            raise DescriptionError(f"{where}: {record.name} has no field \"{key}\"")
        f = names[key]
        if f.is_group:
            if not isinstance(value, list):
                raise DescriptionError(f"{where}: \"{key}\" is a list")
            for element in value:
                if f.item in items:
                    nested = {n.name: n for n in f.nested}
                    inner = {k: v for k, v in element.items() if k not in nested}
                    check_example(items[f.item], inner, where, items)
                    for n in f.nested:
                        for pair in element.get(n.name, []):
                            check_example(items[n.item], pair, where, items)
                elif not isinstance(element, int):
                    raise DescriptionError(f"{where}: \"{key}\" holds integers")
        elif f.type in ("bool8", "flag") or (f.is_choice and f.enum is None):
            if not isinstance(value, bool):
                raise DescriptionError(f"{where}: \"{key}\" is true or false")
        elif f.type == "text":
            if not isinstance(value, str):
                raise DescriptionError(f"{where}: \"{key}\" is a text")
        elif f.type == "float32":
            if isinstance(value, bool) or not isinstance(value, (int, float)):
                raise DescriptionError(f"{where}: \"{key}\" is a number")
        elif isinstance(value, bool) or not isinstance(value, int):
            raise DescriptionError(f"{where}: \"{key}\" is an integer")


def read_description(path: Path) -> Description:
    """The checked model of the description at `path`; DescriptionError for a file that
    cannot be read or a mistake in it."""
    try:
        text = json.loads(path.read_text(encoding="utf-8"))
    except (OSError, ValueError) as error:
        raise DescriptionError(f"cannot read the description: {error}") from None
    if not isinstance(text, dict):
        raise DescriptionError("the description is a JSON object")
    return Reader(text).read()
