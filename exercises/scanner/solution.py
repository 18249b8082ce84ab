"""Reference solution of the exercise scanner, in Python: sweep, choose the free cell
closest to straight ahead among the five in front (left before right), else the closest
cell that is at least free but near something, let the scanner drive, and again until the
robot is at the goal.

    python3 exercises/scanner/solution.py   (the simulator from ORVEX_HOST, ORVEX_PORT)
"""

from typing import List, Optional

from orvex import Robot, Simulator


def wait_idle(sim: Simulator, robot: Robot) -> None:
    """Waits until the scanner has finished its sweep or its drive."""
    while True:
        end = sim.time() + 0.1
        while sim.time() < end:
            pass
        if robot.scanner.status().idle:
            return


def choose(cells: List[int]) -> Optional[int]:
    for want, reach in ((2, 2), (1, 4)):
        for k in range(reach + 1):
            for cell in (4 + k, 4 - k):
                if cells[cell] >= want:
                    return cell
    return None


with Simulator() as sim:
    mole = sim.add_robot(type=0)
    mole.scanner.enable()
    drives = 0
    here = mole.poll()
    while not (here.x > -0.05 and here.y > 1.3):
        mole.scanner.start()
        wait_idle(sim, mole)
        best = choose(mole.scanner.cells() or [0] * 9)
        if best is None:
            mole.drive(0.0, 90.0)  # nothing free: turn about
            end = sim.time() + 2.0
            while sim.time() < end:
                pass
            mole.drive(0.0, 0.0)
        else:
            mole.scanner.choose(best)
            wait_idle(sim, mole)
            drives += 1
        here = mole.poll()
    print(f"scanner: at the goal after {drives} drives")
