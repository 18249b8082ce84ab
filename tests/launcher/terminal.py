"""Runs a command on a pseudo-terminal of its own, as a person at a terminal would."""

from __future__ import annotations

import os
import pty
import select
import signal
import time
from dataclasses import dataclass
from pathlib import Path


@dataclass
class TerminalRun:
    returncode: int
    output: str  # everything written to the terminal, standard output and error together


def run_on_terminal(argv: list[str], cwd: Path, env: dict[str, str], timeout: float) -> TerminalRun:
    """Runs argv with a new pseudo-terminal as its controlling terminal and as standard input,
    output and error. Returns its exit status (128 + N after signal N) and what it wrote. A
    run past `timeout` seconds is killed with its process group and fails the caller's test."""
    pid, fd = pty.fork()
    if pid == 0:  # the child: the terminal is already its stdin, stdout, stderr and session
        try:
            os.chdir(cwd)
            os.execve(argv[0], argv, env)
        finally:
            os._exit(127)
    chunks: list[bytes] = []
    deadline = time.monotonic() + timeout
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            os.killpg(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            os.close(fd)
            raise AssertionError(f"{argv} still ran after {timeout} s:\n" + b"".join(chunks).decode(errors="replace"))
        ready, _, _ = select.select([fd], [], [], min(left, 0.5))
        if not ready:
            continue
        try:
            data = os.read(fd, 65536)
        except OSError:  # EIO: every writer of the terminal has closed it
            break
        if not data:
            break
        chunks.append(data)
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    code = os.waitstatus_to_exitcode(status)
    return TerminalRun(code if code >= 0 else 128 - code, b"".join(chunks).decode(errors="replace"))
