"""The exceptions the client raises. Every one of them is an :class:`OrvexError`."""

from __future__ import annotations

import builtins


class OrvexError(Exception):
    """Base class of everything this package raises about the simulator."""


class NotFoundError(OrvexError, LookupError):
    """The simulator answered NotFound: it knows no robot (or sensor) of that id.

    ``code`` is the NotFound code: 1 unknown robot, 2 unknown sensor, 3 the robot already
    carries the most sensors a report can hold, 4 a number the simulator does not take, 5 no
    more robots for this controller or in this simulator.
    """

    def __init__(self, message: str, code: int) -> None:
        super().__init__(message)
        self.code = code


class TimeoutError(OrvexError, builtins.TimeoutError):
    """A call ran out of time: the simulator did not take the request, or did not answer it,
    within the Simulator's timeout (10 seconds unless told otherwise)."""


class ConnectionError(OrvexError, builtins.ConnectionError):
    """The simulator could not be reached, or the connection to it broke.

    ``host`` and ``port`` say which simulator was meant.
    """

    def __init__(self, message: str, host: str, port: int) -> None:
        super().__init__(message)
        self.host = host
        self.port = port


class ProtocolError(OrvexError):
    """The simulator sent something that is not a well-formed answer.

    The connection is closed when this is raised: what follows on it cannot be trusted.
    """
