"""The message generator's checks of the description: each mistake a hand editing
wire/messages.json can make is refused with status 1, a message naming the entry, and no file
written."""

from __future__ import annotations

import copy
import json
import subprocess
import sys
from pathlib import Path
from typing import Any, Callable, Dict

import pytest

ROOT = Path(__file__).resolve().parents[2]
GENERATOR = ROOT / "wire" / "generate_messages.py"
DESCRIPTION: Dict[str, Any] = json.loads((ROOT / "wire" / "messages.json").read_text())


def message(d: Dict[str, Any], name: str) -> Dict[str, Any]:
    return next(m for m in d["messages"] if m["name"] == name)


def constant(d: Dict[str, Any], name: str) -> Dict[str, Any]:
    return next(c for c in d["constants"] if c["name"] == name)


def generate(tmp_path: Path, description: Dict[str, Any]) -> subprocess.CompletedProcess:
    path = tmp_path / "messages.json"
    path.write_text(json.dumps(description))
    return subprocess.run([sys.executable, str(GENERATOR), str(path), str(tmp_path / "out")],
                          capture_output=True, text=True, timeout=60)


def test_the_shipped_description_generates_every_file(tmp_path: Path) -> None:
    run = generate(tmp_path, DESCRIPTION)
    assert run.returncode == 0, run.stderr
    assert sorted(p.name for p in (tmp_path / "out").iterdir()) == [
        "MessageExamples.h", "MessageFields.h", "MessageRecords.cpp", "MessageRecords.h",
        "MessageType.h", "SensorKinds.h"]


Mistake = Callable[[Dict[str, Any]], None]


def set_code(d: Dict[str, Any]) -> None:
    message(d, "Move")["code"] = 1


def unknown_type(d: Dict[str, Any]) -> None:
    message(d, "SetDrive")["request"]["fields"][0]["type"] = "int64"


def report_too_big(d: Dict[str, Any]) -> None:
    constant(d, "kMaxReportedSensors")["value"] = 60


def name_twice(d: Dict[str, Any]) -> None:
    fields = message(d, "SetDrive")["request"]["fields"]
    fields.append(dict(fields[-1]))


def example_field(d: Dict[str, Any]) -> None:
    message(d, "SetDrive")["request"]["examples"][0]["fields"]["speed"] = 1.0


def member_missing(d: Dict[str, Any]) -> None:
    message(d, "SetDrive")["request"]["members"].remove("turn")


def misspelt_key(d: Dict[str, Any]) -> None:
    m = message(d, "Say")
    m["requets"] = m.pop("request")


def kind_parameters(d: Dict[str, Any]) -> None:
    d["sensor_kinds"][0]["arguments"] = ["range", "sector"]


def case_field(d: Dict[str, Any]) -> None:
    cells = message(d, "GetScanCells")["answer"]["fields"][0]
    cells["cases"][1]["fields"] = ["cels"]


def shared_fields_twice(d: Dict[str, Any]) -> None:
    m = message(d, "PollEvents")
    m["request"]["fields"] = message(d, "PollSensors")["request"]["fields"]


def bad_example_type(d: Dict[str, Any]) -> None:
    message(d, "GetScanStatus")["answer"]["examples"][0]["fields"]["idle"] = 1


MISTAKES = [
    (set_code, "message Move: code 1 is also CreateRobot's"),
    (unknown_type, 'unknown type "int64"'),
    (report_too_big, "record SensorReport: with its groups full, field heading no longer fits"),
    (name_twice, "two fields of SetDriveRequest share a name"),
    (example_field, 'SetDriveRequest has no field "speed"'),
    (member_missing, '"members" must list every field and count member of SetDriveRequest'),
    (misspelt_key, 'messages[9] (Say): unknown key "requets"'),
    (kind_parameters, '(IR): "arguments" and "wire" must name the same parameters'),
    (case_field, 'case false names "cels", not a field of the choice'),
    (shared_fields_twice, "the fields of PollRequest are described twice"),
    (bad_example_type, '"idle" is true or false'),
]


@pytest.mark.parametrize("mistake,said", MISTAKES, ids=[m.__name__ for m, _ in MISTAKES])
def test_mistakes_are_refused_with_the_entry_named(tmp_path: Path, mistake: Mistake,
                                                   said: str) -> None:
    description = copy.deepcopy(DESCRIPTION)
    mistake(description)
    run = generate(tmp_path, description)
    assert run.returncode == 1
    assert said in run.stderr
    assert not (tmp_path / "out").exists()
