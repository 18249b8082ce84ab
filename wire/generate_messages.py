#!/usr/bin/env python3
"""Writes the C++ side of the controller protocol from its description, wire/messages.json.

    generate_messages.py DESCRIPTION OUTPUT_DIRECTORY

Into OUTPUT_DIRECTORY (the build's generated/wire) it writes:

    MessageType.h       the type byte of every message
    SensorKinds.h       the sensor kinds: code, name, script word, parameters
    MessageRecords.h    constants, enums, one record per message and its encode / decode
    MessageRecords.cpp  the encoders and decoders
    MessageFields.h     visitFields: every field of a record by name, for printing
    MessageExamples.h   the description's examples, and one example with distinct values per
                        message, direction and choice, as records (the protocol vectors)

The description is checked first; a mistake ends the program with status 1 and a message that
names the entry, before any file is written. Standard library only: the build runs this on
every machine it builds on. The parts are in wire/messagegen/.
"""

from __future__ import annotations

import sys
from pathlib import Path
from typing import List

# The build runs this from the source tree, which must stay free of compiled files.
sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))

from messagegen.examples import ExamplesWriter  # noqa: E402
from messagegen.model import DescriptionError  # noqa: E402
from messagegen.reader import read_description  # noqa: E402
from messagegen.records import RecordsWriter  # noqa: E402
from messagegen.text import wrapped  # noqa: E402


def main(argv: List[str]) -> int:
    """Exit status: 0 when the files are written, 1 for a mistake in the description, 2 for
    wrong arguments."""
    if len(argv) != 3:
        print(f"usage: {argv[0]} DESCRIPTION OUTPUT_DIRECTORY", file=sys.stderr)
        return 2
    try:
        description = read_description(Path(argv[1]))
    except DescriptionError as error:
        print(f"{argv[1]}: {error}", file=sys.stderr)
        return 1
    records = RecordsWriter(description)
    examples = ExamplesWriter(description)
    files = {
        "MessageType.h": records.message_type_h(),
        "SensorKinds.h": records.sensor_kinds_h(),
        "MessageRecords.h": records.records_h(),
        "MessageRecords.cpp": records.records_cpp(),
        "MessageFields.h": examples.fields_h(),
        "MessageExamples.h": examples.examples_h(),
    }
    out = Path(argv[2])
    out.mkdir(parents=True, exist_ok=True)
    for name, text in files.items():
        (out / name).write_text(wrapped(text), encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
