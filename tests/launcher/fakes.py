"""Stand-ins for the programs the launcher calls, so its messages can be checked without
building, installing or opening windows.

A fake is a small executable script in a folder that goes first on PATH (tools such as cmake,
dpkg-query, xvfb-run, xwd, convert) or in ORVEX_BIN_DIR (the simulator and the interpreter).
"""

from __future__ import annotations

import os
import shlex
import shutil
import stat
import subprocess
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
PYTHON = "/usr/bin/python3"


def write_script(path: Path, text: str) -> Path:
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)
    path.chmod(path.stat().st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
    return path


class Checkout:
    """A copy of the launcher in a folder of its own, so that everything it writes (build/,
    logs, screenshots) lands there, with fake tools first on PATH."""

    def __init__(self, root: Path) -> None:
        self.root = root
        self.tools = root / "fake-tools"
        self.bin = root / "fake-bin"
        self.tmp = root / "tmp"
        self.tmp.mkdir(parents=True)
        shutil.copy2(SOURCE / "orvex", root / "orvex")
        shutil.copytree(SOURCE / "tools" / "launcher", root / "tools" / "launcher")
        (root / "assets").mkdir()
        # Every package counts as installed: dpkg-query -W -f=FORMAT PACKAGE... answers
        # "PACKAGE install ok installed" for each.
        write_script(
            self.tools / "dpkg-query",
            '#!/bin/sh\nfor p in "$@"; do case "$p" in -*) ;; *) echo "$p install ok installed" ;; esac; done\n',
        )

    def fake_cmake(self, lines: int, status: int, last_line: str = "") -> None:
        """cmake prints `lines` lines of build progress, then `last_line`, and exits
        with `status` (only for the build step; configuring always succeeds)."""
        write_script(
            self.tools / "cmake",
            f"""#!/bin/sh
if [ "$1" = --preset ]; then echo "-- Configuring done"; exit 0; fi
i=1
while [ $i -le {lines} ]; do
    echo "[ $((i * 106 / {lines}))%] Built target t$i"
    i=$((i + 1))
done
echo {shlex.quote(last_line)}
exit {status}
""",
        )

    def environment(self, **extra: str) -> dict[str, str]:
        env = {
            "PATH": f"{self.tools}:/usr/bin:/bin",
            "HOME": os.environ.get("HOME", "/root"),
            "TMPDIR": str(self.tmp),
            "ORVEX_JOBS": "2",
            "ORVEX_BIN_DIR": str(self.bin),
        }
        env.update(extra)
        return env

    def run(self, *args: str, timeout: float = 60, **env: str) -> subprocess.CompletedProcess[str]:
        return subprocess.run(
            [str(self.root / "orvex"), *args],
            cwd=self.root,
            env=self.environment(**env),
            capture_output=True,
            text=True,
            timeout=timeout,
        )

    def fake_programs(self, checker: Path | None = None) -> None:
        """A simulator that listens on port 50010 (or on a free port after `--port 0`) until it
        is stopped (or for FAKE_SIM_SECONDS, then exits), saying so on its status channel after
        `--status FD` (or, with FAKE_SIM_TRACK_FAILS, failing to read its track at once); an
        interpreter that echoes its input, waits FAKE_SCRIPT_SECONDS and exits with
        FAKE_SCRIPT_STATUS, and whose --check prints FAKE_CHECK_OUTPUT and exits with 1 when
        that is set (or runs the real interpreter `checker` when given); and an X server, xwd
        and convert that make a "screenshot" file."""
        write_script(
            self.bin / "OrvexSimulator",
            f"""#!{PYTHON}
import os, socket, sys, time
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
args = sys.argv[1:]
status = int(args[args.index("--status") + 1]) if "--status" in args else -1
if os.environ.get("FAKE_SIM_TRACK_FAILS"):
    print("Cannot read track file 'Data/Track/track1.txt'", file=sys.stderr)
    if status >= 0:
        os.write(status, b'{{"event":"listening","port":40000}}\\n'
                         b'{{"event":"end","reason":"error","code":1}}\\n')
    sys.exit(1)
port = int(args[args.index("--port") + 1]) if "--port" in args else 50010
server.bind(("127.0.0.1", port))
server.listen()
print(f"Listening on port {{server.getsockname()[1]}}", flush=True)
if status >= 0:
    os.write(status, (f'{{{{"event":"listening","port":{{server.getsockname()[1]}}}}}}\\n'
                      '{{"event":"ready","track":"Data/Track/track1.txt"}}\\n').encode())
time.sleep(float(os.environ.get("FAKE_SIM_SECONDS", "600")))
sys.exit(3)
""",
        )
        write_script(
            self.bin / "OrvexInterpreter",
            f"""#!{PYTHON}
import os, sys, time
checker = {str(checker) if checker else ""!r}
if sys.argv[1:2] == ["--check"]:
    if checker:
        os.execv(checker, [checker, *sys.argv[1:]])
    findings = os.environ.get("FAKE_CHECK_OUTPUT", "")
    if findings:
        print(findings, flush=True)
    sys.exit(1 if findings else 0)
if sys.argv[1:2] == ["--run"]:
    print("interpreter read: file " + sys.argv[2], flush=True)
else:
    for line in sys.stdin:
        print("interpreter read: " + line.strip(), flush=True)
time.sleep(float(os.environ.get("FAKE_SCRIPT_SECONDS", "0")))
sys.exit(int(os.environ.get("FAKE_SCRIPT_STATUS", "0")))
""",
        )
        # xvfb-run OPTIONS COMMAND...: runs COMMAND with a display set.
        write_script(
            self.tools / "xvfb-run",
            """#!/bin/sh
while [ $# -gt 0 ]; do
    case "$1" in
        -a) shift ;;
        -s|-n) shift 2 ;;
        *) break ;;
    esac
done
DISPLAY=:fake exec "$@"
""",
        )
        write_script(
            self.tools / "xwd",
            """#!/bin/sh
while [ $# -gt 0 ]; do
    [ "$1" = -out ] && echo window > "$2"
    shift
done
""",
        )
        # convert xwd:IN png:OUT
        write_script(self.tools / "convert", '#!/bin/sh\ncp "${1#xwd:}" "${2#png:}"\n')

    def script(self, name: str = "square.txt") -> Path:
        path = self.root / name
        path.write_text("begin\nend\n")
        return path
