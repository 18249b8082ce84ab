"""Shared fixtures of the Python client's tests: the real headless simulator on a free port,
and a scripted fake simulator for answers the real one never gives."""

from __future__ import annotations

import json
import os
import socket
import subprocess
import sys
import threading
from pathlib import Path
from typing import Any, Callable, Dict, Iterator, List, Optional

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
    """OrvexSimulator --headless on a free port of 127.0.0.1, with the shipped track. Its
    status channel (--status) is a pipe read by a thread of its own into `events`."""

    def __init__(self, directory: Path, options: List[str]) -> None:
        self.directory = directory
        self.state_file = directory / "state.json"
        self.events: List[Dict[str, Any]] = []
        self._news = threading.Event()  # set at the listening event and when the channel ends
        read_end, write_end = os.pipe()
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
            "--status",
            str(write_end),
            *options,
        ]
        try:
            self.process = subprocess.Popen(
                command,
                cwd=directory,
                stdout=subprocess.PIPE,
                stderr=subprocess.PIPE,
                text=True,
                pass_fds=(write_end,),
            )
        finally:
            os.close(write_end)
        self._status_reader = threading.Thread(target=self._read_status, args=(read_end,))
        self._status_reader.daemon = True
        self._status_reader.start()
        # Drained so that the simulator never blocks on a full pipe.
        threading.Thread(target=self.process.stdout.read, daemon=True).start()
        self.port = self._wait_for_port()

    def _read_status(self, descriptor: int) -> None:
        with open(descriptor, encoding="utf-8", errors="replace") as status:
            for line in status:
                try:
                    event = json.loads(line)
                except ValueError:
                    continue
                if isinstance(event, dict):
                    self.events.append(event)
                    if event.get("event") == "listening":
                        self._news.set()
        self._news.set()  # every writer has gone: the simulator has ended

    def _wait_for_port(self) -> int:
        self._news.wait(START_SECONDS)
        for event in self.events:
            if event.get("event") == "listening":
                return int(event["port"])
        self.stop()
        ends = [event for event in self.events if event.get("event") == "end"]
        raise RuntimeError(f"the simulator did not start: {ends[0] if ends else 'no end event'}")

    def wait(self, timeout: float = 60.0) -> int:
        """Waits for the simulator to end by itself, and for the last of its status lines;
        its exit code."""
        code = self.process.wait(timeout)
        self._status_reader.join(timeout)
        return code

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
