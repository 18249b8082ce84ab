"""What one controller that creates robots as fast as it can does to another controller: the
other's sensor polls per second, second by second, against a headless simulator at --speed
max, then the simulator's resident memory with the robots made (optionally each carrying the
most sensors a robot takes).

    python3 bench/python/robot_flood.py [--seconds S] [--sensors N] [--reconnect]
                                        [--simulator PATH]

The flooding controller runs in a process of its own and keeps 32 CreateRobot requests in
flight on a raw socket; answers of type 3 (NotFound) are counted as refusals. With
--reconnect it opens a new connection whenever one is refused, as a controller that knows the
per-controller limit would, so the world fills up to its own limit.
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
from typing import Dict, List

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "clients" / "python" / "src"))

import orvex  # noqa: E402
from orvex import wire  # noqa: E402

IN_FLIGHT = 32


def connect(port: int) -> socket.socket:
    sock = socket.create_connection(("127.0.0.1", port))
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return sock


def flood(port: int, seconds: float, sensors: int, reconnect: bool) -> None:
    """The flooding controller: CreateRobot as fast as answers come, for `seconds`; then
    `sensors` infra-red rays on every robot it got. Prints its counts as one JSON line."""
    sock = connect(port)
    create = wire.CreateRobotRequest(0).encode()
    buffer = bytearray()
    created: List[int] = []
    refused = 0

    def answers() -> List[bytes]:
        data = sock.recv(65536)
        if not data:
            raise SystemExit("the simulator closed the connection")
        buffer.extend(data)
        taken = []
        while len(buffer) >= 5 and len(buffer) >= int.from_bytes(buffer[1:5], "big"):
            length = int.from_bytes(buffer[1:5], "big")
            message = bytes(buffer[:length])
            del buffer[:length]
            if message[0] != 0:
                taken.append(message)
        return taken

    sock.sendall(create * IN_FLIGHT)
    waiting = IN_FLIGHT
    end = time.monotonic() + seconds
    while waiting:
        for message in answers():
            waiting -= 1
            if message[0] == wire.MessageType.CREATE_ROBOT:
                created.append(wire.CreateRobotAnswer.decode(message).robot_id)
            else:
                refused += 1
                if reconnect and waiting == 0 and time.monotonic() < end:
                    sock.close()
                    buffer.clear()
                    sock = connect(port)
                    sock.sendall(create * IN_FLIGHT)
                    waiting = IN_FLIGHT
                    break
            if time.monotonic() < end and not (reconnect and message[0] != 1):
                sock.sendall(create)
                waiting += 1
    added = 0
    for robot_id in created:
        request = wire.AddSensorRequest(wire.SensorKind.IR, robot_id, angle=0.0, range=1.0)
        sock.sendall(request.encode() * sensors)
        waiting = sensors
        while waiting:
            waiting -= len(answers())
        added += sensors
    print(json.dumps({"created": len(created), "refused": refused, "sensors": added}), flush=True)
    time.sleep(3600)  # keeps the connection while the memory is read


def rss_kib(pid: int) -> int:
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return -1


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--sensors", type=int, default=0, help="IR rays per robot made")
    parser.add_argument(
        "--simulator", default=str(ROOT / "build" / "bin" / "OrvexSimulator"), type=Path
    )
    parser.add_argument("--reconnect", action="store_true", help="a new connection per refusal")
    parser.add_argument("--flood", type=int, help=argparse.SUPPRESS)
    options = parser.parse_args()
    if options.flood is not None:
        flood(options.flood, options.seconds, options.sensors, options.reconnect)
        return

    read_end, write_end = os.pipe()
    simulator = subprocess.Popen(
        [str(options.simulator), "--headless", "--port", "0", "--speed", "max", "--seed", "3",
         "--track", str(ROOT / "assets" / "Data" / "Track" / "track1.txt"),
         "--robots", str(ROOT / "assets" / "data" / "Robot"), "--status", str(write_end)],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,),
    )
    os.close(write_end)
    status = os.fdopen(read_end, encoding="utf-8")
    port = next(json.loads(line)["port"] for line in status if '"listening"' in line)
    threading.Thread(target=status.read, daemon=True).start()
    try:
        with orvex.Simulator("127.0.0.1", port) as sim:
            watched = sim.add_robot()
            polls: Dict[int, int] = {}
            start = time.monotonic()
            flooder = subprocess.Popen(
                [sys.executable, __file__, "--flood", str(port), "--seconds",
                 str(options.seconds), "--sensors", str(options.sensors),
                 *(["--reconnect"] if options.reconnect else [])],
                stdout=subprocess.PIPE, text=True,
            )
            while (elapsed := time.monotonic() - start) < options.seconds:
                watched.poll()
                polls[int(elapsed)] = polls.get(int(elapsed), 0) + 1
            counts = json.loads(flooder.stdout.readline())
            rss = rss_kib(simulator.pid)
            settled = 0
            settle_end = time.monotonic() + 3.0
            while time.monotonic() < settle_end:
                watched.poll()
                settled += 1
            flooder.kill()
            flooder.wait()
    finally:
        simulator.terminate()
        simulator.wait()
    seconds = sorted(polls)
    print(f"simulator: {options.simulator}")
    print(f"flooding controller: {counts['created']} robots made, {counts['refused']} refused, "
          f"{counts['sensors']} sensors added")
    print("the other controller's polls per second, second by second:")
    print("  " + " ".join(str(polls[s]) for s in seconds))
    print(f"then, with the robots standing: {settled / 3.0:.0f} polls per second")
    print(f"simulator resident memory after the flood: {rss / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
