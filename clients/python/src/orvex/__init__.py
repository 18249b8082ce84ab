"""Drive robots in the Orvex simulator from Python.

    from orvex import Simulator

    with Simulator() as sim:              # ORVEX_HOST / ORVEX_PORT, else 127.0.0.1:50010
        bob = sim.add_robot(type=0)
        front = bob.add_ir(range=2.0)
        while sim.time() < 10.0:
            reading = bob.poll()
            bob.move("forward" if reading[front] == 0 else "left")

See docs/python.md in the Orvex repository for every method. The message layouts are in
:mod:`orvex.wire`.
"""

from .errors import (
    ConnectionError,
    NotFoundError,
    OrvexError,
    ProtocolError,
    TimeoutError,
)
from .simulator import (
    DEFAULT_HOST,
    DEFAULT_PORT,
    DEFAULT_TIMEOUT,
    Event,
    Reading,
    Robot,
    Scanner,
    ScanStatus,
    Sensor,
    Simulator,
)
from .wire import MoveCode, SensorKind

__version__ = "1.0.0"

__all__ = [
    "ConnectionError",
    "DEFAULT_HOST",
    "DEFAULT_PORT",
    "DEFAULT_TIMEOUT",
    "Event",
    "MoveCode",
    "NotFoundError",
    "OrvexError",
    "ProtocolError",
    "Reading",
    "Robot",
    "ScanStatus",
    "Scanner",
    "SensorKind",
    "Sensor",
    "Simulator",
    "TimeoutError",
]
