"""Shared fixtures of the Python client's tests: the real headless simulator on a free port,
and a scripted fake simulator for answers the real one never gives."""

from __future__ import annotations

import os
import socket
import subprocess
import sys
import threading
from pathlib import Path
from typing import Callable, Iterator, List, Optional

import pytest

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "clients" / "python" / "src"))

BUILD = Path(os.environ.get("ORVEX_BUILD_DIR", ROOT / "build"))
SIMULATOR = Path(os.environ.get("ORVEX_SIMULATOR", BUILD / "bin" / "OrvexSimulator"))
INTERPRETER = Path(os.environ.get("ORVEX_INTERPRETER", BUILD / "bin" / "OrvexInterpreter"))
TRACK = ROOT / "assets" / "Data" / "Track" / "track1.txt"
ROBOTS = ROOT / "assets" / "data" / "Robot"
START_SECONDS = 30.0  # generous: sanitizer builds start slowly



class HeadlessRun:
    """OrvexSimulator --headless on a free port of 127.0.0.1, with the shipped track."""

    def __init__(self, directory: Path, options: List[str]) -> None:
        self.directory = directory
        self.state_file = directory / "state.json"
        command = [
            str(SIMULATOR),
            "--headless",
            "--port",
            "0",
            "--track",
            str(TRACK),
            "--robots",
            str(ROBOTS),
            "--state",
            str(self.state_file),
            *options,
        ]
        self.process = subprocess.Popen(
            command,
            cwd=directory,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            text=True,
        )
        self.port = self._read_port()

    def _read_port(self) -> int:
        line: List[str] = []
        reader = threading.Thread(target=lambda: line.append(self.process.stdout.readline()))
        reader.daemon = True
        reader.start()
        reader.join(START_SECONDS)
        first = line[0] if line else ""
        if not first.startswith("Listening on port "):
            self.stop()
            raise RuntimeError(f"the simulator did not start: {first!r}")
        # Drain the rest so that the simulator never blocks on a full pipe.
        threading.Thread(target=self.process.stdout.read, daemon=True).start()
        return int(first.split()[-1])

    def wait(self, timeout: float = 60.0) -> int:
        """Waits for the simulator to end by itself; its exit code."""
        return self.process.wait(timeout)

    def stop(self) -> None:
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


@pytest.fixture
def headless(tmp_path: Path) -> Iterator[Callable[..., HeadlessRun]]:
    """A factory: headless(*options) starts a simulator; all are stopped afterwards."""
    runs: List[HeadlessRun] = []

    def start(*options: str) -> HeadlessRun:
        directory = tmp_path / f"run{len(runs)}"
        directory.mkdir()
        run = HeadlessRun(directory, list(options))
        runs.append(run)
        return run

    yield start
    for run in runs:
        run.stop()


class FakeSimulator:
    """Accepts one controller on a free port and answers each request with what `script`
    returns for it: a list of raw byte strings to send (possibly none). The script may also
    close the connection by returning None."""

    def __init__(self, script: Callable[[bytes], Optional[List[bytes]]]) -> None:
        self._script = script
        self._listener = socket.socket()
        self._listener.bind(("127.0.0.1", 0))
        self._listener.listen(1)
        self._listener.settimeout(10)
        self.port = self._listener.getsockname()[1]
        self.requests: List[bytes] = []
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self) -> None:
        try:
            peer, _ = self._listener.accept()
        except OSError:
            return
        with peer:
            buffer = b""
            while True:
                try:
                    data = peer.recv(4096)
                except OSError:
                    return
                if not data:
                    return
                buffer += data
                while len(buffer) >= 5 and len(buffer) >= int.from_bytes(buffer[1:5], "big"):
                    length = int.from_bytes(buffer[1:5], "big")
                    request, buffer = buffer[:length], buffer[length:]
                    self.requests.append(request)
                    answers = self._script(request)
                    if answers is None:
                        return
                    for answer in answers:
                        peer.sendall(answer)

    def close(self) -> None:
        self._listener.close()
        self._thread.join(5)


@pytest.fixture
def fake() -> Iterator[Callable[..., FakeSimulator]]:
    servers: List[FakeSimulator] = []

    def start(script: Callable[[bytes], Optional[List[bytes]]]) -> FakeSimulator:
        server = FakeSimulator(script)
        servers.append(server)
        return server

    yield start
    for server in servers:
        server.close()
