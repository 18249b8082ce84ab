"""Poll round trips per second from Python against a headless lockstep simulator at --speed
max, beside a plain Python socket ping-pong (same message sizes, the answering side in its own
process) in the same run.

    python3 bench/python/poll_rate.py [--seconds S] [--build DIR]
"""

from __future__ import annotations

import argparse
import json
import os
import socket
import subprocess
import sys
import threading
import time
from pathlib import Path
from typing import IO

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "clients" / "python" / "src"))

import orvex  # noqa: E402
from orvex import wire  # noqa: E402

# The answering side of the ping-pong: reads 14-byte requests, answers 25 bytes each.
ECHO_SERVER = r"""
import socket, sys
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(1)
print(listener.getsockname()[1], flush=True)
peer, _ = listener.accept()
peer.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
answer = bytes(25)
buffer = b""
while True:
    data = peer.recv(4096)
    if not data:
        break
    buffer += data
    while len(buffer) >= 14:
        buffer = buffer[14:]
        peer.sendall(answer)
"""


def ping_pong(seconds: float) -> float:
    """Round trips per second of the plainest Python client: send 14 bytes, read 25."""
    server = subprocess.Popen([sys.executable, "-c", ECHO_SERVER], stdout=subprocess.PIPE, text=True)
    port = int(server.stdout.readline())
    sock = socket.create_connection(("127.0.0.1", port))
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    request = bytes(14)
    count = 0
    start = time.perf_counter()
    while time.perf_counter() - start < seconds:
        sock.sendall(request)
        got = 0
        while got < 25:
            got += len(sock.recv(4096))
        count += 1
    elapsed = time.perf_counter() - start
    sock.close()
    server.wait(10)
    return count / elapsed


def listening_port(status: IO[str]) -> int:
    """The port of the listening event on a simulator's status channel; exits when the
    simulator ends without one."""
    last = ""
    for line in status:
        last = line.strip()
        event = json.loads(line)
        if event["event"] == "listening":
            return int(event["port"])
        if event["event"] == "end":
            break
    sys.exit(f"poll_rate.py: the simulator did not start ({last or 'no status line'})")


def simulator_polls(program: Path, seconds: float) -> float:
    """Round trips per second of Robot.poll against the headless lockstep simulator."""
    track = ROOT / "assets" / "Data" / "Track" / "track1.txt"
    robots = ROOT / "assets" / "data" / "Robot"
    read_end, write_end = os.pipe()
    try:
        simulator = subprocess.Popen(
            [str(program), "--headless", "--port", "0", "--lockstep", "--speed", "max",
             "--track", str(track), "--robots", str(robots), "--end-on-disconnect",
             "--status", str(write_end)],
            stdout=subprocess.DEVNULL,
            pass_fds=(write_end,),
        )
    finally:
        os.close(write_end)
    status = os.fdopen(read_end, encoding="utf-8")
    port = listening_port(status)
    # The rest of the channel is read away, so that the simulator never waits on the pipe.
    threading.Thread(target=status.read, daemon=True).start()
    with orvex.Simulator("127.0.0.1", port) as sim:
        bob = sim.add_robot(type=0)
        count = 0
        start = time.perf_counter()
        while time.perf_counter() - start < seconds:
            bob.poll()
            count += 1
        elapsed = time.perf_counter() - start
    simulator.wait(10)
    return count / elapsed


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=float, default=3.0, help="length of each measurement")
    parser.add_argument("--build", type=Path, default=ROOT / "build", help="build folder")
    options = parser.parse_args()
    program = options.build / "bin" / "OrvexSimulator"
    # The same poll request and report sizes on both sides.
    assert len(wire.PollSensorsRequest(0, 1).encode()) == 14
    assert len(wire.SensorReport().encode()) == 25
    plain = ping_pong(options.seconds)
    polls = simulator_polls(program, options.seconds)
    print(f"plain Python socket ping-pong:     {plain:10.0f} round trips/s")
    print(f"orvex Robot.poll, lockstep, max:   {polls:10.0f} round trips/s")
    print(f"ratio:                             {polls / plain:10.1%}")


if __name__ == "__main__":
    main()
