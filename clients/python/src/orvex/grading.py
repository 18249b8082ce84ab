"""Runs or checks a Python script for OrvexGrader.

    python3 -I -B grading.py --check SCRIPT
    python3 -I -B grading.py --run SCRIPT [--read FOLDER]...

`--check` compiles the script without running it and prints one `SCRIPT:LINE: message` line
for a syntax error (exit code 1). `--run` runs the script as its main module with this
client importable. With `--read` folders (a graded run) it also refuses, each with one
`refused: ...` line on standard error and a PermissionError in the script: reading files
outside those folders and the Python installation, writing any file, starting programs and
loading native libraries. The grader's confinement enforces the same by the operating system;
these refusals only say so in the script's own terms.
"""

from __future__ import annotations

import os
import runpy
import sys
from pathlib import Path
from typing import Any, List, Sequence, Tuple

_CLIENT = str(Path(__file__).resolve().parents[1])

# Audit events of programs started and native code loaded, with what they are refused as.
_REFUSED = {
    "os.system": "starting a program",
    "os.exec": "starting a program",
    "os.posix_spawn": "starting a program",
    "os.spawn": "starting a program",
    "os.fork": "starting a process",
    "os.forkpty": "starting a process",
    "subprocess.Popen": "starting a program",
    "pty.spawn": "starting a program",
    "ctypes.dlopen": "loading a native library",
}
_WRITE_FLAGS = os.O_WRONLY | os.O_RDWR | os.O_CREAT | os.O_APPEND | os.O_TRUNC


def check(script: str) -> int:
    """Compiles `script`; prints its syntax error as `SCRIPT:LINE: message`. The exit code."""
    try:
        source = Path(script).read_bytes()
    except OSError as error:
        print(f"{script}:1: cannot read the script: {error.strerror or error}")
        return 1
    try:
        compile(source, script, "exec", dont_inherit=True)
    except SyntaxError as error:
        print(f"{script}:{error.lineno or 1}: syntax error: {error.msg}")
        return 1
    except ValueError as error:  # a NUL byte
        print(f"{script}:1: {error}")
        return 1
    return 0


def _inside(path: str, folders: Sequence[str]) -> bool:
    real = os.path.realpath(path)
    return any(real == folder or real.startswith(folder.rstrip("/") + "/") for folder in folders)


def _refuse(what: str) -> None:
    sys.stderr.write(f"refused: {what} (a graded script reads only its own folder and its "
                     "exercise's, writes no file and starts no program)\n")
    sys.stderr.flush()
    raise PermissionError(f"refused: {what}")


def fence(folders: Sequence[str]) -> None:
    """Installs the audit hook that refuses what a graded script may not do (see above)."""
    readable = [os.path.realpath(p) for p in [*folders, _CLIENT, *sys.path] if p]

    def hook(event: str, args: Tuple[Any, ...]) -> None:
        if event in _REFUSED:
            _refuse(_REFUSED[event])
        if event != "open" or not args or isinstance(args[0], int):
            return
        path = os.fsdecode(args[0])
        mode = args[1] if len(args) > 1 and isinstance(args[1], str) else "r"
        flags = args[2] if len(args) > 2 and isinstance(args[2], int) else 0
        if any(c in mode for c in "wax+") or flags & _WRITE_FLAGS:
            _refuse(f"writing the file {path!r}")
        if not _inside(path, readable):
            _refuse(f"reading the file {path!r}")

    sys.addaudithook(hook)


def main(argv: List[str]) -> int:
    if len(argv) < 2 or argv[0] not in ("--check", "--run"):
        print("usage: grading.py --check SCRIPT | --run SCRIPT [--read FOLDER]...",
              file=sys.stderr)
        return 2
    mode, script = argv[0], argv[1]
    if mode == "--check":
        return check(script)
    rest = argv[2:]
    folders = [rest[i + 1] for i in range(0, len(rest) - 1, 2) if rest[i] == "--read"]
    sys.path.insert(0, _CLIENT)
    sys.argv = [script]
    if folders:
        fence(folders)
    runpy.run_path(script, run_name="__main__")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
