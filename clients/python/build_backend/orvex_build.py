"""A build backend for the orvex package that needs only the standard library.

It implements the hooks pip calls (PEP 517 and, for ``pip install -e``, PEP 660): a wheel holds
the pure-Python package from ``src/orvex`` and its metadata, read from the ``[project]`` table
of ``pyproject.toml`` (name, version, description, requires-python, readme).
"""

from __future__ import annotations

import base64
import hashlib
import io
import os
import re
import tarfile
import zipfile
from pathlib import Path
from typing import Dict, List, Optional, Tuple

ROOT = Path(__file__).resolve().parent.parent
PACKAGE = "orvex"
TAG = "py3-none-any"


def _project() -> Dict[str, str]:
    """The string keys of the [project] table (the only kind this package uses)."""
    text = (ROOT / "pyproject.toml").read_text(encoding="utf-8")
    section = re.search(r"^\[project\]\s*$(.*?)(?=^\[|\Z)", text, re.M | re.S)
    if section is None:
        raise RuntimeError("pyproject.toml has no [project] table")
    return dict(re.findall(r'^([A-Za-z-]+)\s*=\s*"([^"]*)"\s*$', section.group(1), re.M))


def _dist_name(project: Dict[str, str]) -> str:
    return f"{project['name']}-{project['version']}"


def _metadata(project: Dict[str, str]) -> str:
    lines = [
        "Metadata-Version: 2.1",
        f"Name: {project['name']}",
        f"Version: {project['version']}",
        f"Summary: {project.get('description', '')}",
        f"Requires-Python: {project.get('requires-python', '')}",
    ]
    readme = project.get("readme")
    if readme:
        lines.append("Description-Content-Type: text/markdown")
        lines.append("")
        lines.append((ROOT / readme).read_text(encoding="utf-8"))
    return "\n".join(lines) + "\n"


def _dist_info(project: Dict[str, str]) -> Dict[str, str]:
    """File name to content of the .dist-info folder, RECORD left out."""
    return {
        "METADATA": _metadata(project),
        "WHEEL": f"Wheel-Version: 1.0\nGenerator: orvex_build\nRoot-Is-Purelib: true\nTag: {TAG}\n",
        "top_level.txt": PACKAGE + "\n",
    }


def _package_files() -> List[Tuple[str, bytes]]:
    source = ROOT / "src" / PACKAGE
    files = []
    for path in sorted(source.rglob("*")):
        if path.is_file() and "__pycache__" not in path.parts and path.suffix != ".pyc":
            files.append((f"{PACKAGE}/{path.relative_to(source).as_posix()}", path.read_bytes()))
    return files


def _write_wheel(directory: str, contents: List[Tuple[str, bytes]]) -> str:
    project = _project()
    info = f"{_dist_name(project)}.dist-info"
    entries = list(contents) + [
        (f"{info}/{name}", text.encode("utf-8")) for name, text in _dist_info(project).items()
    ]
    record = []
    for name, data in entries:
        digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
        record.append(f"{name},sha256={digest},{len(data)}")
    record.append(f"{info}/RECORD,,")
    entries.append((f"{info}/RECORD", ("\n".join(record) + "\n").encode("utf-8")))
    wheel_name = f"{project['name']}-{project['version']}-{TAG}.whl"
    with zipfile.ZipFile(os.path.join(directory, wheel_name), "w", zipfile.ZIP_DEFLATED) as wheel:
        for name, data in entries:
            wheel.writestr(zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0)), data)
    return wheel_name


def get_requires_for_build_wheel(config_settings: Optional[dict] = None) -> List[str]:
    """Nothing beyond the standard library."""
    return []


def get_requires_for_build_sdist(config_settings: Optional[dict] = None) -> List[str]:
    return []


def get_requires_for_build_editable(config_settings: Optional[dict] = None) -> List[str]:
    return []


def prepare_metadata_for_build_wheel(
    metadata_directory: str, config_settings: Optional[dict] = None
) -> str:
    """Writes the .dist-info folder into `metadata_directory`; returns its name."""
    project = _project()
    info = f"{_dist_name(project)}.dist-info"
    os.makedirs(os.path.join(metadata_directory, info), exist_ok=True)
    for name, text in _dist_info(project).items():
        Path(metadata_directory, info, name).write_text(text, encoding="utf-8")
    return info


prepare_metadata_for_build_editable = prepare_metadata_for_build_wheel


def build_wheel(
    wheel_directory: str,
    config_settings: Optional[dict] = None,
    metadata_directory: Optional[str] = None,
) -> str:
    """Builds the wheel into `wheel_directory`; returns its file name."""
    return _write_wheel(wheel_directory, _package_files())


def build_editable(
    wheel_directory: str,
    config_settings: Optional[dict] = None,
    metadata_directory: Optional[str] = None,
) -> str:
    """A wheel whose .pth file puts src/ on the path, so edits take effect at once."""
    path_file = (str(ROOT / "src") + "\n").encode("utf-8")
    return _write_wheel(wheel_directory, [(f"__editable__.{PACKAGE}.pth", path_file)])


def build_sdist(sdist_directory: str, config_settings: Optional[dict] = None) -> str:
    """A source archive of the package folder (sources, backend, metadata)."""
    project = _project()
    base = _dist_name(project)
    name = f"{base}.tar.gz"
    with tarfile.open(os.path.join(sdist_directory, name), "w:gz") as archive:
        for relative in ["pyproject.toml", "README.md", "build_backend/orvex_build.py"]:
            archive.add(str(ROOT / relative), arcname=f"{base}/{relative}")
        for member, data in _package_files():
            entry = tarfile.TarInfo(f"{base}/src/{member}")
            entry.size = len(data)
            archive.addfile(entry, io.BytesIO(data))
        info = _metadata(project).encode("utf-8")
        entry = tarfile.TarInfo(f"{base}/PKG-INFO")
        entry.size = len(info)
        archive.addfile(entry, io.BytesIO(info))
    return name
