"""The layers keep to their rows of layers.LAYERS, and the check finds what crosses them."""

from __future__ import annotations

import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent))

import layers  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]


def test_the_tree_keeps_to_the_enforced_rows() -> None:
    enforced = [str(v) for v in layers.violations(ROOT) if v.enforced]
    assert enforced == [], "\n".join(enforced)


@pytest.mark.parametrize(
    ("path", "text", "found"),
    [
        ("engine/a.h", '#include "scene/Canvas.h"\n', ["includes scene/Canvas.h"]),
        ("engine/a.h", "#include <scene/Canvas.h>\n", ["includes scene/Canvas.h"]),
        (
            "engine/shapes/a.cpp",
            '  #  include "formats/TrackFile.h"\n',
            ["includes formats/TrackFile.h"],
        ),
        (
            "engine/a.cpp",
            '#include "engine/World.h"\n#include "util/Clock.h"\n#include <vector>\n'
            '#include "ServiceFixture.h"\n',
            [],
        ),
        (
            "engine/a.h",
            "namespace ORVEX::scene {\nclass Canvas;\n}\n",
            ["opens namespace ORVEX::scene"],
        ),
        ("engine/a.h", "namespace ORVEX::engine {\n}  // namespace ORVEX::scene\n", []),
        ("engine/notes.txt", '#include "scene/Canvas.h"\n', []),
        ("scene/a.cpp", '#include "engine/World.h"\n#include "formats/RecordScene.h"\n', []),
        ("scene/a.cpp", '#include "wire/TcpServer.h"\n', ["includes wire/TcpServer.h"]),
        ("util/a.h", "namespace ORVEX::engine {\n", ["opens namespace ORVEX::engine"]),
        (
            "apps/simulator/a.cpp",
            '#include "service/FrameDriver.h"\n#include "apps/simulator/Window.h"\n',
            [],
        ),
        (
            "apps/simulator/a.cpp",
            '#include "apps/grader/RunPicture.h"\n',
            ["includes apps/grader/RunPicture.h"],
        ),
        (
            "apps/grader/a.cpp",
            "namespace ORVEX::simulator {\n",
            ["opens namespace ORVEX::simulator"],
        ),
    ],
)
def test_crossings_are_found(tmp_path: Path, path: str, text: str, found: list[str]) -> None:
    file = tmp_path / path
    file.parent.mkdir(parents=True)
    file.write_text(text)
    assert [v.what for v in layers.violations(tmp_path)] == found


def test_only_enforced_rows_fail(
    tmp_path: Path, monkeypatch: pytest.MonkeyPatch, capsys: pytest.CaptureFixture[str]
) -> None:
    monkeypatch.setattr(layers, "ENFORCED", frozenset({"engine"}))
    (tmp_path / "formats").mkdir()
    (tmp_path / "formats" / "a.cpp").write_text('#include "scene/Canvas.h"\n')
    assert layers.main(["--root", str(tmp_path)]) == 0
    assert capsys.readouterr().out == (
        "formats/a.cpp:1: formats includes scene/Canvas.h (row not enforced yet)\n"
    )
    (tmp_path / "engine").mkdir()
    (tmp_path / "engine" / "a.h").write_text('\n#include "formats/TrackFile.h"\n')
    assert layers.main(["--root", str(tmp_path)]) == 1
    assert "engine/a.h:2: engine includes formats/TrackFile.h\n" in capsys.readouterr().out
