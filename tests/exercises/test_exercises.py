"""The course in exercises/, every exercise graded with this build's programs: the reference
solution passes; each wrong script fails exactly the goals its first remark states
(`(nop fails: GOAL, GOAL robot N. ...)`, see exercises/README.md) and meets the others;
each task names only robot commands and sensor kinds that exist; the Python solution
(solution.py) is graded like the command-language one, passes and ends the run itself by
disconnecting before the time limit."""

from __future__ import annotations

import json
import os
import re
import subprocess
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field
from functools import lru_cache
from pathlib import Path
from typing import Dict, List, Optional, Set

import pytest

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("ORVEX_BUILD_DIR", ROOT / "build"))
INTERPRETER = Path(os.environ.get("ORVEX_INTERPRETER", BUILD / "bin" / "OrvexInterpreter"))
GRADER = Path(os.environ.get("ORVEX_GRADER", BUILD / "bin" / "OrvexGrader"))
ROBOTS = ROOT / "assets" / "data" / "Robot"
COURSE = ROOT / "exercises"
EXERCISES = sorted(p.name for p in COURSE.iterdir() if (p / "exercise.txt").is_file())

JOBS = 6  # scripts graded at a time, over the whole course
SETTINGS = {"time", "seed", "track", "wall"}
SENSOR_KINDS = {"IR", "IR360", "LINE", "LIGHT", "PROXIMITY"}
# Robot-library words that are no commands: the event type of `new orvex::Event e`.
LIBRARY_TYPES = {"orvex::Event"}


@dataclass
class Goal:
    key: str
    robot: Optional[int]  # None: any robot


@dataclass
class Exercise:
    folder: Path
    time: float
    goals: List[Goal] = field(default_factory=list)


def read_exercise(folder: Path) -> Exercise:
    """The time limit and the goals of exercise.txt, in their order."""
    exercise = Exercise(folder, 0.0)
    for line in (folder / "exercise.txt").read_text().splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        key, value = (part.strip() for part in line.split("=", 1))
        values = [v.strip() for v in value.split(",")]
        if key == "time":
            exercise.time = float(values[0])
        elif key not in SETTINGS:
            robot = re.fullmatch(r"robot\s*(\d+)", values[-1])
            exercise.goals.append(Goal(key, int(robot.group(1)) if robot else None))
    return exercise


def first_remark(script: str) -> str:
    """The text of the script's first `(nop ...)`, up to its closing parenthesis."""
    start = script.index("(nop") + len("(nop")
    depth = 1
    for end in range(start, len(script)):
        depth += {"(": 1, ")": -1}.get(script[end], 0)
        if depth == 0:
            return " ".join(script[start:end].split())
    raise ValueError("the first (nop is never closed")


def stated_failures(script: Path, exercise: Exercise) -> Set[int]:
    """The indices of the goals the script's first remark says it fails: `fails: A, B.`,
    each goal a key (every goal of that key) or a key and a robot (`visit robot 1`)."""
    remark = first_remark(script.read_text())
    stated = re.match(r"fails:\s*([^.]+)\.", remark)
    assert stated, f"{script}: the first remark does not begin with 'fails: GOAL, ...': {remark!r}"
    indices: Set[int] = set()
    for name in stated.group(1).split(","):
        named = re.fullmatch(r"([a-z]+)(?:\s+robot\s+(\d+))?", name.strip())
        assert named, f"{script}: {name.strip()!r} is not a goal name"
        key, robot = named.group(1), named.group(2)
        matches = {
            i
            for i, goal in enumerate(exercise.goals)
            if goal.key == key and (robot is None or goal.robot == int(robot))
        }
        assert matches, f"{script}: the exercise has no goal {name.strip()!r}"
        indices |= matches
    return indices


def grade(exercise: str, out: Path, jobs: int) -> Dict[str, dict]:
    """Grades the exercise's solution.txt, solution.py and wrong scripts; the JSON report's
    results by script path."""
    folder = COURSE / exercise
    scripts = [folder / "solution.txt", folder / "solution.py",
               *sorted((folder / "wrong").glob("*.txt"))]
    report = out / f"{exercise}.json"
    run = subprocess.run(
        [str(GRADER), "--robots", str(ROBOTS), "--exercise", str(folder), "--jobs", str(jobs),
         "--no-pictures", "--out", str(out / exercise), "--report", str(report),
         *map(str, scripts)],
        capture_output=True, text=True, timeout=600,
    )
    assert run.returncode in (0, 1), run.stdout + run.stderr
    results = json.loads(report.read_text())["results"]
    return {Path(r["script"]).resolve().relative_to(folder).as_posix(): r for r in results}


@pytest.fixture(scope="session")
def course(tmp_path_factory: pytest.TempPathFactory) -> Dict[str, Dict[str, dict]]:
    """Every exercise graded once, a few exercises at a time and at most JOBS scripts in
    all, so the whole course takes about as long as its slowest runs."""
    out = tmp_path_factory.mktemp("course")
    workers = 3
    with ThreadPoolExecutor(workers) as pool:
        graded = pool.map(lambda name: grade(name, out, JOBS // workers), EXERCISES)
        return dict(zip(EXERCISES, graded))


@pytest.mark.parametrize("name", EXERCISES)
def test_solution_passes_and_wrong_scripts_fail_the_goals_they_state(
    course: Dict[str, Dict[str, dict]], name: str
) -> None:
    exercise = read_exercise(COURSE / name)
    results = course[name]
    wrong = sorted((COURSE / name / "wrong").glob("*.txt"))
    assert wrong, f"{name} has no wrong scripts"
    for script, result in results.items():
        assert result["check"] == [], f"{name}/{script}: {result['check']}"
        assert result["problem"] == "", f"{name}/{script}: {result['problem']}"
        assert [g["goal"].split()[0].rstrip(":") for g in result["goals"]] == [
            goal.key for goal in exercise.goals
        ], f"{name}: the report's goals are not those of exercise.txt"

    for solution_file in ("solution.txt", "solution.py"):
        solution = results[solution_file]
        assert solution["passed"], f"{name}/{solution_file}: {solution['goals']}"
    # The Python solution ends its run itself; a crash or a hang would end it otherwise.
    assert results["solution.py"]["end"] == "disconnect", results["solution.py"]

    for script in wrong:
        result = results[f"wrong/{script.name}"]
        failed = {i for i, goal in enumerate(result["goals"]) if not goal["met"]}
        stated = stated_failures(script, exercise)
        assert failed == stated, (
            f"{name}/wrong/{script.name} fails "
            f"{[result['goals'][i]['goal'] for i in sorted(failed)]} but states "
            f"{[result['goals'][i]['goal'] for i in sorted(stated)]}: "
            f"{[g['reason'] for g in result['goals'] if not g['met']]}"
        )


@lru_cache(maxsize=None)
def robot_commands() -> Set[str]:
    """The robot commands `!help` of the interpreter lists."""
    shown = subprocess.run([str(INTERPRETER)], input="!help\n", capture_output=True, text=True,
                           timeout=60).stdout
    commands = set(re.findall(r"^\s+(orvex::\S+)", shown, flags=re.MULTILINE))
    assert "orvex::add_sensor" in commands, shown
    return commands


@pytest.mark.parametrize("name", EXERCISES)
def test_task_names_only_commands_and_sensor_kinds_that_exist(name: str) -> None:
    task = (COURSE / name / "task.md").read_text()
    words = {w.rstrip(":") for w in re.findall(r"orvex::[A-Za-z_:]+", task)}
    assert words - robot_commands() - LIBRARY_TYPES == set(), name
    kinds = set(re.findall(r"orvex::add_sensor \S+ (\S+)", task))
    kinds |= {span for span in re.findall(r"`([^`]+)`", task) if re.fullmatch(r"[A-Z][A-Z0-9]+", span)}
    assert kinds - SENSOR_KINDS == set(), name
    assert f"./orvex grade --exercise {name} " in task, f"{name}: the task's grade line"


@pytest.mark.parametrize("name", EXERCISES)
def test_the_course_map_lists_the_exercise_once(name: str) -> None:
    course_map = (COURSE / "README.md").read_text()
    assert len(re.findall(rf"^\|\s*\d+\s*\|\s*\[`?{re.escape(name)}`?\]", course_map,
                          flags=re.MULTILINE)) == 1, name
