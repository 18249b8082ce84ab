"""The .deb as a user gets it: extracted into an empty root (dpkg-deb -x) and run from a folder
with no checkout in it, without a display. ORVEX_DEB names the package and ORVEX_VERSION the
version it must report; ORVEX_SOURCE_DIR and ORVEX_BINARY_DIR are the checkout and the build
the programs must not depend on."""

from __future__ import annotations

import os
import re
import shutil
import subprocess
from pathlib import Path
from typing import Iterator

import pytest

DEB = Path(os.environ["ORVEX_DEB"])
VERSION = os.environ["ORVEX_VERSION"]
CHECKOUT = os.environ["ORVEX_SOURCE_DIR"]
BUILD = os.environ["ORVEX_BINARY_DIR"]


@pytest.fixture(scope="module")
def usr(tmp_path_factory: pytest.TempPathFactory) -> Path:
    root = tmp_path_factory.mktemp("root")
    subprocess.run(["dpkg-deb", "-x", str(DEB), str(root)], check=True)
    return root / "usr"


@pytest.fixture
def folder(tmp_path: Path) -> Path:
    """An empty working directory."""
    work = tmp_path / "work"
    work.mkdir()
    return work


def plain_environment() -> dict[str, str]:
    """No display, and a PATH without the build or the checkout."""
    return {"PATH": "/usr/bin:/bin", "HOME": os.environ.get("HOME", "/root")}


def run(argv: list[str], cwd: Path, **kwargs) -> subprocess.CompletedProcess[str]:
    return subprocess.run(argv, cwd=cwd, env=plain_environment(), capture_output=True,
                          text=True, timeout=60, **kwargs)


class HeadlessSimulator:
    """The packaged simulator, headless on a free port, for as long as the `with` lasts."""

    def __init__(self, program: Path, cwd: Path, *options: str) -> None:
        self.process = subprocess.Popen(
            [str(program), "--headless", "--port", "0", *options], cwd=cwd,
            env=plain_environment(), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lines: list[str] = []

    def read_line(self) -> str:
        line = self.process.stdout.readline()
        self.lines.append(line)
        return line.rstrip("\n")

    def __enter__(self) -> "HeadlessSimulator":
        return self

    def __exit__(self, *exc: object) -> None:
        if self.process.poll() is None:
            self.process.kill()
        self.process.communicate(timeout=30)


PROGRAMS = ["OrvexSimulator", "OrvexInterpreter", "OrvexGrader"]
PYTHON_PACKAGES = "lib/python3/dist-packages"


def test_files_land_in_the_install_layout(usr: Path) -> None:
    for path in ["bin/OrvexSimulator", "bin/OrvexInterpreter", "bin/OrvexGrader",
                 "lib/orvex/OrvexModule.so", f"{PYTHON_PACKAGES}/orvex/__init__.py",
                 f"{PYTHON_PACKAGES}/orvex/py.typed",
                 "share/orvex/Data/Track/track1.txt", "share/orvex/data/Robot/Robot0.txt",
                 "share/orvex/examples/square.txt", "share/orvex/examples/python/square.py",
                 "share/orvex/exercises/square/exercise.txt",
                 "share/orvex/exercises/square/solution.txt", "share/doc/orvex/README.md",
                 "share/doc/orvex/docs/language.md", "share/doc/orvex/docs/exit-codes.md"]:
        assert (usr / path).is_file(), path
    for program in PROGRAMS:
        assert os.access(usr / "bin" / program, os.X_OK)
    # Nothing a test run or an interpreter left behind in the checkout.
    assert not list(usr.rglob("__pycache__"))


def test_control_file_has_version_and_shared_library_dependencies() -> None:
    fields = subprocess.run(["dpkg-deb", "-f", str(DEB), "Package", "Version", "Depends",
                             "Recommends"], check=True, capture_output=True, text=True).stdout
    assert "Package: orvex\n" in fields
    assert f"Version: {VERSION}\n" in fields
    depends = re.search(r"^Depends: (.*)$", fields, re.M).group(1)
    # What dpkg-shlibdeps found for the window, the line editor and the C++ runtime.
    for package in ["libc6", "libstdc++6", "libglfw3", "libedit2"]:
        assert re.search(rf"\b{re.escape(package)}\b", depends), depends
    # The Python client's interpreter, and the sandbox the grader confines scripts in.
    recommends = re.search(r"^Recommends: (.*)$", fields, re.M).group(1)
    assert recommends.split(", ") == ["python3", "bubblewrap"], recommends


def test_programs_report_the_project_version(usr: Path, folder: Path) -> None:
    for program in ["OrvexSimulator", "OrvexInterpreter"]:
        result = run([str(usr / "bin" / program), "--version"], folder)
        assert result.returncode == 0, result.stderr
        assert result.stdout == f"{program} {VERSION}\n"


def test_programs_hold_no_path_of_the_checkout_or_the_build(usr: Path) -> None:
    for path in ["bin/OrvexSimulator", "bin/OrvexInterpreter", "bin/OrvexGrader",
                 "lib/orvex/OrvexModule.so"]:
        data = (usr / path).read_bytes()
        for place in [CHECKOUT, BUILD]:
            assert place.encode() not in data, f"{path} names {place}"


@pytest.mark.parametrize("program", PROGRAMS)
def test_man_page_describes_the_program(usr: Path, program: str) -> None:
    pages = list((usr / "share/man/man1").glob(program + ".1*"))
    assert len(pages) == 1, pages
    page = pages[0].read_text()
    assert re.search(rf"^\.TH {program.upper()} 1 ", page, re.M)
    assert re.search(rf"^\.SH NAME\n{program} \\- ", page, re.M)
    for section in ["SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "EXIT STATUS", "SEE ALSO"]:
        assert f"\n.SH {section}\n" in page, section
    assert "\\-\\-version" in page or program == "OrvexGrader"  # the grader has no --version
    if shutil.which("man"):
        rendered = subprocess.run(["man", "-l", str(pages[0])], capture_output=True, text=True,
                                  env={**plain_environment(), "MANPAGER": "cat"})
        assert rendered.returncode == 0, rendered.stderr


def options_of(usr: Path, program: str, folder: Path) -> set[str]:
    """The options and shell commands the program itself lists: those of --help, and for the
    interpreter (which has no --help) its options and the ! commands of its !help."""
    if program == "OrvexInterpreter":
        listed = run([str(usr / "bin" / program)], folder, input="!help\nexit\n").stdout
        return {"--run", "--check", "--version"} | set(re.findall(r"^  (![a-z]+)", listed, re.M))
    listed = run([str(usr / "bin" / program), "--help"], folder)
    assert listed.returncode == 0, listed.stderr
    return set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*|-h)\b", listed.stdout))


@pytest.mark.parametrize("program", PROGRAMS)
def test_man_page_lists_every_option(usr: Path, folder: Path, program: str) -> None:
    page = next((usr / "share/man/man1").glob(program + ".1*")).read_text()
    options = options_of(usr, program, folder)
    assert len(options) >= 4, options
    missing = [o for o in sorted(options) if o.replace("-", "\\-") not in page]
    assert missing == [], f"{program}.1 does not mention {missing}"


def test_python_client_of_the_package_drives_the_packaged_simulator(usr: Path,
                                                                     folder: Path) -> None:
    # As the system's python3 would find the installed package: on the dist-packages folder,
    # with no checkout on the path and the example run from an empty folder.
    env = {**plain_environment(), "PYTHONPATH": str(usr / PYTHON_PACKAGES),
           "PYTHONDONTWRITEBYTECODE": "1"}
    found = subprocess.run(["python3", "-c", "import orvex; print(orvex.__file__)"], cwd=folder,
                           env=env, capture_output=True, text=True, timeout=60)
    assert found.stdout.strip() == str(usr / PYTHON_PACKAGES / "orvex/__init__.py"), found.stderr
    with HeadlessSimulator(usr / "bin/OrvexSimulator", folder, "--lockstep", "--speed", "max",
                           "--seconds", "120") as sim:
        port = int(re.fullmatch(r"Listening on port (\d+)", sim.read_line()).group(1))
        square = subprocess.run(["python3", str(usr / "share/orvex/examples/python/square.py")],
                                cwd=folder, env={**env, "ORVEX_PORT": str(port)},
                                capture_output=True, text=True, timeout=60)
        assert square.returncode == 0, square.stderr
        assert re.findall(r"^side (\d) done at ", square.stdout, re.M) == ["1", "2", "3", "4"]


def test_packaged_grader_grades_a_packaged_exercise(usr: Path, folder: Path) -> None:
    exercise = usr / "share/orvex/exercises/square"
    wrong = sorted((exercise / "wrong").glob("*.txt"))[0]
    graded = run([str(usr / "bin/OrvexGrader"), "--exercise", str(exercise), "--no-pictures",
                  "--jobs", "2", str(exercise / "solution.txt"), str(wrong)], folder)
    assert graded.returncode == 1, graded.stdout + graded.stderr  # the wrong one fails
    rows = {str(Path(line.split()[0]).relative_to(exercise)): line.split()[1]
            for line in graded.stdout.splitlines() if line.startswith(str(exercise))}
    assert rows == {"solution.txt": "pass", f"wrong/{wrong.name}": "FAIL"}, graded.stdout
    assert (folder / "grading").is_dir()


def test_headless_simulator_and_script_run_from_an_empty_folder(usr: Path, folder: Path) -> None:
    track = usr / "share/orvex/Data/Track/track1.txt"
    with HeadlessSimulator(usr / "bin/OrvexSimulator", folder, "--seconds", "30") as sim:
        first = sim.read_line()
        port = int(re.fullmatch(r"Listening on port (\d+)", first).group(1))
        assert sim.read_line() == f"Loaded track {track}"
        script = folder / "drive.txt"
        steps = {"connect": f'(orvex::connect (string "127.0.0.1") {port})',
                 "robot": "(orvex::add_robot rover 0)",
                 "sensors": "(orvex::poll_sensors rover)"}
        script.write_text("begin\n" + "".join(
            f'    (print_one_line (string "{name}="))\n'
            f"    (print_one_line {statement})\n"
            "    (print_new_line 0)\n" for name, statement in steps.items()) + "end\n")
        shell = run([str(usr / "bin/OrvexInterpreter")], folder,
                    input="load_module OrvexModule.so\nfile drive.txt\nexit\n")
        assert shell.returncode == 0, shell.stderr
        assert "Cannot load module" not in shell.stdout, shell.stdout
        for name in steps:
            assert re.search(rf"^(?:ORVEX > )*{name}=1$", shell.stdout, re.M), shell.stdout
        assert sim.process.poll() is None


def test_simulator_without_any_track_names_the_folders_it_looked_in(usr: Path, folder: Path,
                                                                    tmp_path: Path) -> None:
    bare = tmp_path / "bare"
    (bare / "bin").mkdir(parents=True)
    shutil.copy2(usr / "bin/OrvexSimulator", bare / "bin")
    with HeadlessSimulator(bare / "bin/OrvexSimulator", folder) as sim:
        _, err = sim.process.communicate(timeout=30)
        assert sim.process.returncode != 0
        assert "Data/Track/track1.txt" in err
        assert str(folder) in err
        assert str(bare / "share/orvex") in err


def test_module_is_found_only_where_it_is_installed(usr: Path, folder: Path,
                                                    tmp_path: Path) -> None:
    statement = "load_module OrvexModule.so\nexit\n"
    installed = run([str(usr / "bin/OrvexInterpreter")], folder, input=statement)
    assert "Cannot load module" not in installed.stdout
    bare = tmp_path / "bare"
    (bare / "bin").mkdir(parents=True)
    shutil.copy2(usr / "bin/OrvexInterpreter", bare / "bin")
    alone = run([str(bare / "bin/OrvexInterpreter")], folder, input=statement)
    assert "Cannot load module 'OrvexModule.so'" in alone.stdout
