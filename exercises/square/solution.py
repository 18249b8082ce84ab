"""Reference solution of the exercise square, in Python: four sides of half a unit, a
quarter turn to the left at each corner, measured by the pose.

    python3 exercises/square/solution.py      (the simulator from ORVEX_HOST, ORVEX_PORT)
"""

import math

from orvex import Simulator

SIDE = 0.5


def turned_left(start: float, now: float) -> float:
    """Degrees turned counter-clockwise from `start` to `now`, brought into 0 .. 360."""
    return (now - start) % 360.0


with Simulator() as sim:
    pen = sim.add_robot(type=0)
    for side in range(4):
        start = pen.poll()
        pen.drive(0.15, 0.0)
        here = start
        while math.hypot(here.x - start.x, here.y - start.y) < SIDE and not here.collision:
            here = pen.poll()
        pen.drive(0.0, 30.0)
        while not 89.5 < turned_left(start.heading, pen.poll().heading) < 180.0:
            pass
        pen.drive(0.0, 0.0)
        print(f"square: side {side + 1} ends at ({here.x:.2f}, {here.y:.2f})")
