"""The scheduler lines of docs/exercises.md, run word for word: the Slurm job array on a
one-node Slurm of the test's own, and the GNU parallel line; each part set merged gives the
table of the whole batch graded in one call.

The test starts munged, slurmctld and slurmd itself, on 127.0.0.1 with free ports, its own
state folders and munge key, and stops each by its process id when it ends, failed or not.
`./orvex` in the work folder hands its arguments to the checkout's launcher with ORVEX_BIN_DIR
set to the build under test, so the parts grade with those programs and start no build (the
launcher's build lock has a test of its own in test_launcher.py).
"""

from __future__ import annotations

import os
import re
import shutil
import signal
import socket
import subprocess
import time
from pathlib import Path
from typing import Callable, Iterator

import pytest

SOURCE = Path(__file__).resolve().parents[2]
DOC = SOURCE / "docs" / "exercises.md"
SLURM_PROGRAMS = ["munged", "slurmctld", "slurmd", "sbatch", "sinfo"]


def documented_block(starts: str) -> str:
    """The text of the fenced block of docs/exercises.md that starts with `starts`."""
    blocks = re.findall(r"^```\n(.*?)^```$", DOC.read_text(), flags=re.MULTILINE | re.DOTALL)
    found = [block for block in blocks if block.startswith(starts)]
    assert len(found) == 1, f"docs/exercises.md has {len(found)} blocks starting {starts!r}"
    return found[0]


def free_port() -> int:
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def bin_dir() -> str:
    folder = os.environ.get("ORVEX_BIN_DIR", "")
    if not folder:
        pytest.skip("ORVEX_BIN_DIR names no build (ctest sets it)")
    return folder


@pytest.fixture
def work(tmp_path: Path) -> Path:
    """A folder as the docs assume it: ./orvex, and submissions/ with eight scripts of the
    line exercise, some passing and some failing."""
    folder = tmp_path / "work"
    (folder / "submissions").mkdir(parents=True)
    launcher = folder / "orvex"
    launcher.write_text(f'#!/bin/sh\nORVEX_BIN_DIR="{bin_dir()}" exec "{SOURCE}/orvex" "$@"\n')
    launcher.chmod(0o755)
    line = SOURCE / "exercises" / "line"
    scripts = [line / "solution.txt", *sorted((line / "wrong").glob("*.txt"))]
    for i, student in enumerate(["ada", "ben", "cai", "dee", "eli", "fay", "gus", "hal"]):
        shutil.copy(scripts[i % len(scripts)], folder / "submissions" / f"{student}.txt")
    return folder


def run(command: list[str] | str, cwd: Path, timeout: float = 600,
        shell: bool = False) -> subprocess.CompletedProcess[str]:
    return subprocess.run(command, cwd=cwd, capture_output=True, text=True, timeout=timeout,
                          shell=shell, executable="/bin/bash" if shell else None)


def whole_table(work: Path) -> str:
    """The table of the batch graded in one call, with the options of the documented lines."""
    scripts = sorted(str(p.relative_to(work)) for p in (work / "submissions").glob("*.txt"))
    whole = run(["./orvex", "grade", "--exercise", "line", "--out", "grading/whole", *scripts],
                work)
    assert whole.returncode == 1, whole.stderr  # some of the students fail
    return whole.stdout


def merged_table(work: Path) -> str:
    merge = run(documented_block("./orvex grade --merge"), work, shell=True)
    assert merge.returncode == 1, merge.stderr
    assert (work / "class.md").is_file()
    return merge.stdout


class OneNodeSlurm:
    """munged, slurmctld and slurmd as one node on 127.0.0.1, in `folder`."""

    def __init__(self, folder: Path) -> None:
        self.folder = folder
        self.processes: list[subprocess.Popen[bytes]] = []
        folder.mkdir()
        self.socket = folder / "munge.socket"
        self.conf = folder / "slurm.conf"
        self.env = dict(os.environ, SLURM_CONF=str(self.conf))

    def start(self) -> None:
        f = self.folder
        key = f / "munge.key"
        key.write_bytes(os.urandom(1024))
        key.chmod(0o400)
        self.spawn(["munged", "--foreground", "--force", f"--socket={self.socket}",
                    f"--key-file={key}", f"--pid-file={f / 'munged.pid'}",
                    f"--log-file={f / 'munged.log'}", f"--seed-file={f / 'munged.seed'}"])
        self.wait_for(lambda: self.socket.exists(), "munged made no socket")
        # The node is this machine under its own name, which must resolve; else "localhost".
        name = socket.gethostname().split(".")[0]
        try:
            socket.gethostbyname(name)
        except OSError:
            name = "localhost"
        for sub in ("state", "spool"):
            (f / sub).mkdir()
        self.conf.write_text(f"""ClusterName=orvextest
SlurmctldHost={name}(127.0.0.1)
SlurmctldPort={free_port()}
SlurmdPort={free_port()}
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket={self.socket}
CredType=cred/munge
StateSaveLocation={f / 'state'}
SlurmdSpoolDir={f / 'spool'}
SlurmctldPidFile={f / 'slurmctld.pid'}
SlurmdPidFile={f / 'slurmd.pid'}
SlurmctldLogFile={f / 'slurmctld.log'}
SlurmdLogFile={f / 'slurmd.log'}
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
SlurmdParameters=config_overrides
NodeName={name} NodeAddr=127.0.0.1 NodeHostname={name} CPUs={os.cpu_count() or 1} State=UNKNOWN
PartitionName=orvex Nodes={name} Default=YES MaxTime=INFINITE State=UP
""")
        self.spawn(["slurmctld", "-D", "-i", "-f", str(self.conf)])
        self.spawn(["slurmd", "-D", "-N", name, "-f", str(self.conf)])
        self.wait_for(self.node_idle, "the node did not come up")

    def spawn(self, argv: list[str]) -> None:
        log = open(self.folder / f"{argv[0]}.out", "wb")
        self.processes.append(subprocess.Popen(argv, stdout=log, stderr=subprocess.STDOUT,
                                               env=self.env, cwd=self.folder))
        log.close()

    def node_idle(self) -> bool:
        state = subprocess.run(["sinfo", "-h", "-o", "%T"], capture_output=True, text=True,
                               env=self.env, timeout=20)
        return state.stdout.strip() == "idle"

    def wait_for(self, ready: Callable[[], bool], what: str, seconds: float = 60) -> None:
        deadline = time.monotonic() + seconds
        while not ready():
            ended = [p.args[0] for p in self.processes if p.poll() is not None]
            if ended or time.monotonic() > deadline:
                pytest.fail(f"{what} ({', '.join(ended) or 'time-out'} ended); the logs:\n"
                            + self.logs())
            time.sleep(0.2)

    def logs(self) -> str:
        return "\n".join(f"--- {p.name}\n{p.read_text(errors='replace')[-3000:]}"
                         for p in sorted(self.folder.glob("*.log")) + sorted(self.folder.glob("*.out")))

    def stop(self) -> None:
        """Ends every daemon it started, newest first, by process id."""
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.processes.clear()


@pytest.fixture
def slurm(tmp_path: Path) -> Iterator[OneNodeSlurm]:
    missing = [program for program in SLURM_PROGRAMS if shutil.which(program) is None]
    if missing:
        pytest.skip(f"no Slurm here ({', '.join(missing)} missing; apt-get install slurm-wlm munge)")
    cluster = OneNodeSlurm(tmp_path / "slurm")
    try:
        cluster.start()
        yield cluster
    finally:
        cluster.stop()


def test_documented_slurm_array_merges_into_the_whole_table(work: Path,
                                                            slurm: OneNodeSlurm) -> None:
    (work / "grade.sh").write_text(documented_block("#!/bin/bash\n#SBATCH --array"))
    began = time.monotonic()
    submitted = subprocess.run(["sbatch", "--wait", "grade.sh"], cwd=work, env=slurm.env,
                               capture_output=True, text=True, timeout=900)
    array_seconds = time.monotonic() - began
    outputs = "\n".join(p.read_text() for p in sorted(work.glob("slurm-*.out")))
    # Students fail in some parts; the array still succeeds, as every part was graded.
    assert submitted.returncode == 0, submitted.stderr + outputs + slurm.logs()
    assert sorted(p.name for p in work.glob("part*.json")) == [f"part{i}.json" for i in range(1, 9)]
    merged = merged_table(work)
    began = time.monotonic()
    whole = whole_table(work)
    whole_seconds = time.monotonic() - began
    assert merged == whole
    assert merged.startswith("Exercise line: 8 scripts, ")
    print(f"\nthe Slurm array of 8 parts took {array_seconds:.1f} s, one call {whole_seconds:.1f} s")


def test_documented_parallel_line_merges_into_the_whole_table(work: Path) -> None:
    if shutil.which("parallel") is None:
        pytest.skip("no GNU parallel here (apt-get install parallel)")
    line = documented_block("parallel ")
    parts = run(line, work, shell=True)
    assert parts.returncode == 0, parts.stderr
    assert merged_table(work) == whole_table(work)
