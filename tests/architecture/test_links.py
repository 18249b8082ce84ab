"""What the built libraries and programs link: the engine's archive asks for no window,
OpenGL, socket, file or printing code, and the grader is linked without the window host, the
TCP server and the simulator's service."""

from __future__ import annotations

import os
import re
import shutil
import subprocess
from pathlib import Path

import pytest

BUILD = Path(os.environ["ORVEX_BUILD_DIR"])

# C functions of the operating system's sockets, files and terminal, by exact name.
_FORBIDDEN_C = {
    "socket", "connect", "bind", "listen", "accept", "accept4", "send", "recv", "sendto",
    "recvfrom", "select", "poll", "getaddrinfo", "inet_pton", "fopen", "fopen64", "open",
    "open64", "openat", "fread", "fwrite", "fputs", "puts", "printf", "fprintf", "vprintf",
    "dlopen", "getenv",
}
# Demangled C++ names (or prefixes) of the standard library's files and process streams.
_FORBIDDEN_CXX = re.compile(
    r"^std::(cout|cerr|clog|cin)\b|std::basic_[io]?fstream|std::basic_filebuf|std::filesystem::"
)
_GRAPHICS = re.compile(r"^(gl[A-Z]|glfw|glu[A-Z]|X[A-Z])")


def undefined_symbols(archive: Path) -> set[str]:
    """The demangled names an archive's objects use but do not define."""
    listing = subprocess.run(
        ["nm", "-u", "-C", str(archive)], capture_output=True, text=True, check=True
    ).stdout
    names = set()
    for line in listing.splitlines():
        parts = line.split(None, 1)
        if len(parts) == 2 and parts[0] == "U":
            names.add(parts[1].strip())
    return names


@pytest.mark.skipif(shutil.which("nm") is None, reason="needs nm from binutils")
def test_engine_asks_for_no_window_socket_file_or_printing_code() -> None:
    archive = BUILD / "engine" / "liborvex_engine.a"
    assert archive.is_file(), archive
    used = undefined_symbols(archive)
    # Plain C names come with @version suffixes in some toolchains.
    bare = {name.split("@")[0] for name in used}
    assert sorted(bare & _FORBIDDEN_C) == []
    assert sorted(n for n in used if _FORBIDDEN_CXX.search(n) or _GRAPHICS.match(n)) == []


def test_grader_links_neither_the_window_host_nor_the_tcp_server() -> None:
    link = BUILD / "apps" / "grader" / "CMakeFiles" / "OrvexGrader.dir" / "link.txt"
    assert link.is_file(), link
    words = link.read_text().split()
    libraries = {Path(w).name for w in words if w.endswith(".a") or w.startswith("-l")}
    assert "liborvex_grader.a" in libraries  # the file lists the grader's own libraries
    for unwanted in ("liborvex_simulator_window.a", "liborvex_wire_server.a",
                     "liborvex_service.a", "liborvex_wire.a", "-lglfw", "-lGL", "-lOpenGL"):
        assert unwanted not in libraries
