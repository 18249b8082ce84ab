"""The Python client held to the message description (wire/messages.json): the message types,
sensor kinds and NotFound codes, the fields of every message class, and their writing order
and wire types. A small encoder here reads the description on its own; it must reproduce the
simulator's bytes for every protocol vector and for one message per type whose fields all
differ, and so must the client's classes."""

from __future__ import annotations

import dataclasses
import json
import re
import struct
import subprocess
from typing import Any, Dict, Iterator, List, Tuple

import pytest

from conftest import BUILD, ROOT
from orvex import framing, wire

DESCRIPTION: Dict[str, Any] = json.loads((ROOT / "wire" / "messages.json").read_text())
ITEMS: Dict[str, Dict[str, Any]] = {r["name"]: r for r in DESCRIPTION["records"]}
KINDS: List[Dict[str, Any]] = DESCRIPTION["sensor_kinds"]
VECTORS_TOOL = BUILD / "bin" / "protocol_vectors"


def upper_snake(name: str) -> str:
    """CreateRobot -> CREATE_ROBOT, as the client names enum members."""
    return re.sub(r"(?<=[a-z0-9])(?=[A-Z])", "_", name).upper()


def described() -> Iterator[Tuple[Dict[str, Any], str, Dict[str, Any]]]:
    """(message, direction, record) for every message and direction; a shared record's fields
    are described where it first appears."""
    records: Dict[str, Dict[str, Any]] = {}
    for message in DESCRIPTION["messages"]:
        for direction in ("request", "answer"):
            if direction in message:
                use = message[direction]
                record = records.setdefault(use["record"], use)
                yield message, direction, record


MESSAGES = {(m["name"], d): (m, r) for m, d, r in described()}


def every_field(fields: List[Dict[str, Any]]) -> Iterator[Dict[str, Any]]:
    """The fields, those a choice chooses included."""
    for f in fields:
        if f["type"] == "choice":
            yield from f.get("fields", [])
        yield f


# ---- The reference encoder ----


def scalar(wire_type: str, value: Any) -> bytes:
    if wire_type in ("int8", "uint8"):
        return bytes((int(value) & 0xFF,))
    if wire_type in ("bool8", "flag"):
        return bytes((1 if value else 0,))
    if wire_type == "int32":
        return struct.pack(">i", value)
    if wire_type == "float32":
        return struct.pack("<f", value)
    data = value.encode("utf-8")
    return data[::-1] + bytes((len(data),))


def group(f: Dict[str, Any], elements: List[Any]) -> bytes:
    out = b""
    ordered = elements if f.get("element0", "first") == "first" else elements[::-1]
    for element in ordered:
        if f["item"] not in ITEMS:
            out += scalar(f["item"], element)
            continue
        item = ITEMS[f["item"]]
        types = {i["name"]: i["type"] for i in item["fields"]}
        for name in f.get("item_layout", [i["name"] for i in item["fields"]]):
            out += scalar(types[name], element.get(name, 0))
        for nested in f.get("with", []):
            out += group(nested, element.get(nested["name"], []))
    count = len(elements)
    return out + (bytes((count & 0xFF,)) if f.get("count", "int32") == "int8"
                  else struct.pack(">i", count))


def choice(f: Dict[str, Any], values: Dict[str, Any]) -> bytes:
    chosen = {c["name"]: c for c in f.get("fields", [])}
    value = values.get(f["name"])
    if f.get("cases_from") == "sensor_kinds":
        kind = next(k for k in KINDS if k["code"] == value)
        code, names = kind["code"], kind["wire"]
    else:
        case = next(c for c in f["cases"] if c["value"] == bool(value))
        code, names = case["byte"], case["fields"]
    return b"".join(payload([chosen[n]], values) for n in names) + bytes((code,))


def payload(fields: List[Dict[str, Any]], values: Dict[str, Any]) -> bytes:
    out = b""
    for f in fields:
        if f["type"] == "choice":
            out += choice(f, values)
        elif f["type"] == "group":
            out += group(f, values.get(f["name"], []))
        else:
            out += scalar(f["type"], values.get(f["name"], "" if f["type"] == "text" else 0))
    return out


def reference(name: str, direction: str, values: Dict[str, Any]) -> bytes:
    """The message `values` makes, written as the description says."""
    message, record = MESSAGES[(name, direction)]
    body = payload(record["fields"], values)
    return bytes((message["code"],)) + struct.pack(">I", 5 + len(body) + 1) + body + b"\x02"


# ---- Names and codes ----


def test_message_types_sensor_kinds_and_codes_are_the_described_ones() -> None:
    assert {t.name: t.value for t in framing.MessageType} == {
        upper_snake(m["name"]): m["code"] for m in DESCRIPTION["messages"]
    }
    assert {k.name: k.value for k in framing.SensorKind} == {
        k["name"].upper(): k["code"] for k in KINDS
    }
    (not_found,) = [e for e in DESCRIPTION["enums"] if e["name"] == "NotFoundCode"]
    assert {c.name: c.value for c in framing.NotFoundCode} == {
        upper_snake(v["name"]): v["value"] for v in not_found["values"]
    }
    # The parameters each kind writes, in writing order.
    assert wire._SENSOR_PARAMETERS == {k["code"]: tuple(k["wire"]) for k in KINDS}


def test_every_described_message_has_a_class_of_its_type() -> None:
    assert set(wire.MESSAGES) == set(MESSAGES)
    for (name, direction), (message, _) in MESSAGES.items():
        assert wire.MESSAGES[(name, direction)].TYPE == message["code"], (name, direction)


def field_names(cls: Any) -> List[str]:
    return [f.name for f in dataclasses.fields(cls)]


@pytest.mark.parametrize("key", sorted(MESSAGES), ids=lambda k: f"{k[0]} {k[1]}")
def test_each_class_has_the_described_fields(key: Tuple[str, str]) -> None:
    _, record = MESSAGES[key]
    names = {f["name"] for f in every_field(record["fields"])}
    assert set(field_names(wire.MESSAGES[key])) == names


def test_item_classes_have_the_described_fields() -> None:
    # An item with groups of its own (an event and its snapshot) carries them after its fields.
    own_groups: Dict[str, List[str]] = {}
    for _, _, record in described():
        for f in every_field(record["fields"]):
            if f["type"] == "group" and f.get("with"):
                own_groups[f["item"]] = [n["name"] for n in f["with"]]
    for name, item in ITEMS.items():
        expected = [f["name"] for f in item["fields"]] + own_groups.get(name, [])
        assert field_names(getattr(wire, name)) == expected, name


# ---- Writing order and wire types ----


def same(a: Any, b: Any) -> bool:
    """Equal, floats compared as the single-precision values they travel as."""
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, float) or isinstance(b, float):
        return struct.pack("<f", a) == struct.pack("<f", b)
    return a == b and isinstance(a, bool) == isinstance(b, bool)


VECTORS = [v for v in json.loads((ROOT / "docs" / "protocol-vectors.json").read_text())["vectors"]
           if v["direction"] != "control"]


@pytest.mark.parametrize("vector", VECTORS, ids=lambda v: f"{v['message']} {v['direction']}")
def test_the_description_writes_every_vector(vector: Dict[str, Any]) -> None:
    assert reference(vector["message"], vector["direction"], vector["fields"]).hex(" ").upper() \
        == vector["hex"]


def distinct_vectors() -> List[Dict[str, Any]]:
    result = subprocess.run([str(VECTORS_TOOL), "--distinct"], check=True, capture_output=True,
                            text=True, timeout=60)
    return json.loads(result.stdout)["vectors"]


@pytest.fixture(scope="module")
def distinct() -> List[Dict[str, Any]]:
    return distinct_vectors()


def test_distinct_vectors_cover_every_message_and_choice(distinct: List[Dict[str, Any]]) -> None:
    assert {(v["message"], v["direction"]) for v in distinct} == set(MESSAGES)
    kinds = {v["fields"]["kind"] for v in distinct if v["message"] == "AddSensor" and
             v["direction"] == "request"}
    assert kinds == {k["code"] for k in KINDS}
    assert {v["fields"]["busy"] for v in distinct if v["message"] == "GetScanCells" and
            v["direction"] == "answer"} == {True, False}


def test_simulator_description_and_client_agree_on_every_field(
        distinct: List[Dict[str, Any]]) -> None:
    """Each field holds a value of its own, so a field the simulator or the client writes at
    another place, in another byte order or with another width shows as different bytes."""
    for vector in distinct:
        label = f"{vector['message']} {vector['direction']}: {vector['note']}"
        data = bytes.fromhex(vector["hex"])
        assert reference(vector["message"], vector["direction"], vector["fields"]) == data, label
        cls = wire.MESSAGES[(vector["message"], vector["direction"])]
        assert cls.from_fields(vector["fields"]).encode() == data, label
        assert same(cls.decode(data).to_fields(), vector["fields"]), label
