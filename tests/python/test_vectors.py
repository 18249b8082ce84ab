"""The Python encoders and decoders against the protocol vectors written by the simulator's
own encoders, and the protocol guide's hex examples against the same file."""

from __future__ import annotations

import json
import re
import struct
from typing import Any, Dict, List

import pytest

from conftest import ROOT
from orvex import wire

VECTORS = json.loads((ROOT / "docs" / "protocol-vectors.json").read_text())["vectors"]
APPLICATION = [v for v in VECTORS if v["direction"] != "control"]


def same(a: Any, b: Any) -> bool:
    """Equal, floats compared as the single-precision values they travel as."""
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, float) or isinstance(b, float):
        return struct.pack("<f", a) == struct.pack("<f", b)
    if isinstance(a, bool) or isinstance(b, bool):
        return a is b
    return a == b


def label(vector: Dict[str, Any]) -> str:
    return f"{vector['message']} {vector['direction']}: {vector['note']}"


@pytest.mark.parametrize("vector", APPLICATION, ids=label)
def test_encodes_and_decodes_every_vector(vector: Dict[str, Any]) -> None:
    cls = wire.MESSAGES[(vector["message"], vector["direction"])]
    data = bytes.fromhex(vector["hex"])
    assert cls.from_fields(vector["fields"]).encode() == data
    decoded = cls.decode(data)
    assert same(decoded.to_fields(), vector["fields"]), decoded.to_fields()
    assert decoded.encode() == data


def test_every_message_class_has_a_vector() -> None:
    covered = {(v["message"], v["direction"]) for v in APPLICATION}
    assert covered == set(wire.MESSAGES)


def test_keep_alive_vector() -> None:
    (keep_alive,) = [v for v in VECTORS if v["message"] == "KeepAlive"]
    assert bytes.fromhex(keep_alive["hex"]) == wire.KEEP_ALIVE


def guide_examples() -> List[str]:
    """The hex messages of the protocol guide's code blocks: a line that starts with hex
    bytes, plus the indented all-hex lines that continue it."""
    text = (ROOT / "docs" / "protocol.md").read_text()
    examples: List[str] = []
    for block in re.findall(r"^```\n(.*?)^```", text, re.M | re.S):
        current = None
        for line in block.splitlines():
            start = re.match(r"((?:[0-9A-F]{2} )*[0-9A-F]{2})(?:\s{2,}\S.*)?$", line)
            more = re.match(r"\s+((?:[0-9A-F]{2} )*[0-9A-F]{2})\s*$", line)
            if start:
                if current:
                    examples.append(current)
                current = start.group(1)
            elif more and current:
                current += " " + more.group(1)
            elif current:
                examples.append(current)
                current = None
        if current:
            examples.append(current)
    return examples


def test_the_guide_shows_exactly_the_vectors() -> None:
    examples = guide_examples()
    vectors = [v["hex"] for v in VECTORS]
    assert [e for e in examples if e not in vectors] == []
    assert [v for v in vectors if v not in examples] == []


@pytest.mark.parametrize(
    "build",
    [
        lambda: wire.CreateRobotRequest(300).encode(),
        lambda: wire.MoveRequest(1, 0, 2**31).encode(),
        lambda: wire.SayRequest("x" * 128, 0).encode(),
        lambda: wire.SetDriveRequest(1e39, 0.0, 0).encode(),
        lambda: wire.StoreListsRequest([1] * 300, [1] * 300, 0).encode(),
        lambda: wire.AddSensorRequest(9, 0).encode(),
    ],
    ids=["byte", "int32", "text", "float", "500 bytes", "sensor kind"],
)
def test_values_that_do_not_fit_are_refused(build: Any) -> None:
    with pytest.raises(ValueError):
        build()
