"""Which project folders the sources of each layer may include.

A project include names a header by its path from the project root, `#include "engine/World.h"`,
so its first folder (two for the programs: `apps/simulator`) says which layer it comes from.
Every layer may include its own headers and those of the layers in its row of LAYERS. A layer
may likewise open only its own namespace and those of its row (`namespace ORVEX::scene {` in
the engine would forward-declare a drawing type without an include); the namespaces are named
after the folders, the programs' after their folder's last part (ORVEX::simulator).

Run as a script it lists every include that breaks a row, enforced or not, and exits 1 when an
enforced row is broken:

    python3 tests/architecture/layers.py [--root DIR]
"""

from __future__ import annotations

import argparse
import re
import sys
from dataclasses import dataclass
from pathlib import Path

# The layers below everything the programs are built from.
_LIBRARIES = ("util", "engine", "formats", "scene", "wire", "service", "script", "robotlib")

# Layer folder -> the other layer folders its sources may include.
LAYERS: dict[str, tuple[str, ...]] = {
    "util": (),
    "engine": ("util",),
    "formats": ("engine", "util"),
    "scene": ("engine", "formats", "util"),
    "wire": ("util",),
    "service": ("engine", "formats", "scene", "wire", "util"),
    "script": ("util",),
    "robotlib": ("script", "wire", "util"),
    "apps/simulator": _LIBRARIES,
    "apps/interpreter": _LIBRARIES,
    "apps/grader": _LIBRARIES,
    # The page's programs: the simulator's window host and the grader's goal checks.
    "apps/web": (*_LIBRARIES, "apps/simulator", "apps/grader"),
}

# The rows the test holds the tree to: all of them, as every layer keeps to its row. A row
# taken out of this set is still reported by the script but no longer fails the test.
ENFORCED: frozenset[str] = frozenset(LAYERS)

SOURCE_SUFFIXES = frozenset({".h", ".hpp", ".cpp", ".cc", ".inl"})

_INCLUDE = re.compile(r'^\s*#\s*include\s*["<]([^">]+)[">]')
_NAMESPACE = re.compile(r"\bnamespace\s+ORVEX::(\w+)")

# ORVEX::<name> -> the layer whose namespace it is.
NAMESPACES: dict[str, str] = {layer.split("/")[-1]: layer for layer in LAYERS if layer != "util"}


@dataclass(frozen=True)
class Violation:
    path: str  # of the including file, from the project root
    line: int  # 1-based
    layer: str  # the file's layer
    what: str  # "includes engine/World.h" or "opens namespace ORVEX::scene"
    enforced: bool

    def __str__(self) -> str:
        mark = "" if self.enforced else " (row not enforced yet)"
        return f"{self.path}:{self.line}: {self.layer} {self.what}{mark}"


def layer_of(relative: str) -> str | None:
    """The layer (a key of LAYERS) a path from the project root belongs to, or None when it
    lies outside every layer (tests, benchmarks, tools, a system or third-party header)."""
    parts = relative.split("/")
    if len(parts) >= 2 and "/".join(parts[:2]) in LAYERS:
        return "/".join(parts[:2])
    if len(parts) >= 2 and parts[0] in LAYERS:
        return parts[0]
    return None


def violations(root: Path) -> list[Violation]:
    """Every include of a source file under a layer folder of `root` that names a project
    header of a layer outside the file's row, and every namespace it opens of such a layer, in
    path and line order."""
    found: list[Violation] = []
    for layer in sorted(LAYERS):
        folder = root / layer
        if not folder.is_dir():
            continue
        allowed = {layer, *LAYERS[layer]}
        for path in sorted(folder.rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            relative = path.relative_to(root).as_posix()
            if layer_of(relative) != layer:
                continue  # apps/simulator's files are not also apps'
            text = path.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), start=1):
                crossings: list[str] = []
                include = _INCLUDE.match(line)
                if include:
                    target = layer_of(include.group(1))
                    if target is not None and target not in allowed:
                        crossings.append(f"includes {include.group(1)}")
                else:
                    for name in _NAMESPACE.findall(line.split("//")[0]):
                        if NAMESPACES.get(name, layer) not in allowed:
                            crossings.append(f"opens namespace ORVEX::{name}")
                for what in crossings:
                    found.append(Violation(relative, number, layer, what, layer in ENFORCED))
    return found


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description="List includes that cross the layers.")
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parents[2])
    args = parser.parse_args(argv)
    found = violations(args.root)
    for violation in found:
        print(violation)
    return 1 if any(v.enforced for v in found) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
