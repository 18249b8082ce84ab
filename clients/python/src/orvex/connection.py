"""One TCP connection to the simulator: sends whole messages and cuts received bytes into
messages, skipping the simulator's keep-alives."""

from __future__ import annotations

import select
import socket
import struct
import time
from typing import Optional

from .errors import ConnectionError, ProtocolError, TimeoutError
from .wire import HEADER_SIZE, KEEP_ALIVE, MAX_MESSAGE

_RECEIVE_SIZE = 65536
# A blocking receive gives up after this long so that the deadline is looked at again. A plain
# blocking socket answers faster than one with a Python time-out, which polls before every
# receive.
_RECEIVE_SLICE = 0.05
# A send that must not block: the deadline is looked at whenever the socket takes no more.
_DONT_WAIT = getattr(socket, "MSG_DONTWAIT", 0)
# Keep-alives are skipped a block at a time (one comparison in C), so that a simulator sending
# them faster than a message-by-message loop could take them apart never hides an answer.
_KEEP_ALIVE_RUN = KEEP_ALIVE * 1024


class Connection:
    """A connected socket to the simulator at `host`:`port`.

    Raises ConnectionError when nothing accepts the connection within `connect_timeout`
    seconds.
    """

    def __init__(self, host: str, port: int, connect_timeout: float) -> None:
        self.host = host
        self.port = port
        self._buffer = bytearray()
        try:
            self._socket: Optional[socket.socket] = socket.create_connection(
                (host, port), timeout=connect_timeout
            )
        except OSError as error:
            raise ConnectionError(
                f"cannot connect to the simulator at {host}:{port}: {error.strerror or error}",
                host,
                port,
            ) from None
        self._socket.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self._sliced = False
        try:
            slice_us = int(min(_RECEIVE_SLICE, max(connect_timeout, 0.001)) * 1e6)
            self._socket.setsockopt(
                socket.SOL_SOCKET, socket.SO_RCVTIMEO, struct.pack("ll", 0, slice_us)
            )
            self._socket.settimeout(None)
            self._sliced = True
        except (OSError, struct.error):
            pass  # then every receive waits with a Python time-out

    @property
    def is_open(self) -> bool:
        return self._socket is not None

    def close(self) -> None:
        """Closes the socket; further use raises ConnectionError."""
        if self._socket is not None:
            self._socket.close()
            self._socket = None
        self._buffer.clear()

    def _lost(self, what: str) -> ConnectionError:
        self.close()
        return ConnectionError(
            f"the connection to the simulator at {self.host}:{self.port} {what}",
            self.host,
            self.port,
        )

    def _open_socket(self) -> socket.socket:
        if self._socket is None:
            raise ConnectionError(
                f"the connection to the simulator at {self.host}:{self.port} is closed",
                self.host,
                self.port,
            )
        return self._socket

    def send(self, data: bytes, deadline: float, what: str) -> None:
        """Sends one whole message, handing its last byte to the operating system before
        `deadline` (time.monotonic()).

        Raises TimeoutError naming `what` when the simulator does not read in time: if none
        of the message went out the connection stays open, otherwise it is closed (the stream
        would be out of step). ConnectionError when the connection is closed or breaks.
        """
        sock = self._open_socket()
        view = memoryview(data)
        sent = 0
        while sent < len(data):
            try:
                sent += self._send_some(sock, view[sent:], deadline)
                continue
            except (BlockingIOError, InterruptedError, socket.timeout):
                pass  # the socket takes nothing now
            except OSError as error:
                raise self._lost(f"broke while sending: {error.strerror or error}") from None
            left = deadline - time.monotonic()
            if left <= 0:
                self._send_timed_out(what, sent)
            _wait_writable(sock, left)

    def _send_some(self, sock: socket.socket, part: memoryview, deadline: float) -> int:
        """As much of `part` as the socket takes without waiting past `deadline`."""
        if _DONT_WAIT and self._sliced:  # a blocking socket: this one send does not block
            return sock.send(part, _DONT_WAIT)
        # A socket with a Python time-out waits for room before it sends, for that long.
        left = deadline - time.monotonic()
        if left <= 0:
            raise socket.timeout()
        sock.settimeout(left)
        try:
            return sock.send(part)
        finally:
            if self._sliced:
                sock.settimeout(None)

    def _send_timed_out(self, what: str, sent: int) -> None:
        where = f"the simulator at {self.host}:{self.port}"
        if sent == 0:
            raise TimeoutError(f"{where} took none of {what} within the wait: it reads nothing")
        self.close()
        raise TimeoutError(
            f"{where} took only {sent} bytes of {what} within the wait; the connection is closed"
        )

    def _next_buffered(self) -> Optional[bytes]:
        """The next application message already received, keep-alives dropped, or None."""
        buffer = self._buffer
        start = 0
        try:
            while len(buffer) - start >= HEADER_SIZE:
                while buffer.startswith(_KEEP_ALIVE_RUN, start):
                    start += len(_KEEP_ALIVE_RUN)
                if len(buffer) - start < HEADER_SIZE:
                    break
                length = int.from_bytes(buffer[start + 1 : start + 5], "big")
                if length <= HEADER_SIZE or length > MAX_MESSAGE:
                    self.close()
                    raise ProtocolError(
                        f"the simulator at {self.host}:{self.port} sent a message of length "
                        f"{length}; the connection is closed"
                    )
                if len(buffer) - start < length:
                    break
                end = start + length
                kind = buffer[start]
                start = end
                if kind != 0:  # type 0: the library's control messages (keep-alives)
                    return bytes(buffer[end - length : end])
            return None
        finally:
            del buffer[:start]  # one move for everything taken, however many keep-alives

    def receive(self, deadline: float, waiting_for: str) -> bytes:
        """The next application message, waiting until `deadline` (time.monotonic()).

        Raises TimeoutError naming `waiting_for` when nothing came in time, ConnectionError
        when the simulator closed the connection, ProtocolError for an impossible length.
        """
        message = self._next_buffered()
        if message is not None:
            return message
        sock = self._open_socket()
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError(
                    f"no answer to {waiting_for} from the simulator at "
                    f"{self.host}:{self.port} within the wait"
                )
            if not self._sliced:
                sock.settimeout(left)
            try:
                data = sock.recv(_RECEIVE_SIZE)
            except (socket.timeout, BlockingIOError):
                continue
            except OSError as error:
                raise self._lost(f"broke while waiting: {error.strerror or error}") from None
            if not data:
                raise self._lost("was closed by the simulator")
            self._buffer += data
            message = self._next_buffered()
            if message is not None:
                return message


def _wait_writable(sock: socket.socket, seconds: float) -> bool:
    """Whether `sock` can take more bytes within `seconds`."""
    if hasattr(select, "poll"):
        poller = select.poll()
        poller.register(sock, select.POLLOUT)
        return bool(poller.poll(max(1, int(seconds * 1000))))
    return bool(select.select([], [sock], [], seconds)[1])
