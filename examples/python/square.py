"""Drive a square: four sides of 0.5 units, turning 90 degrees at each corner.

Run a simulator first (./orvex sim, or build/bin/OrvexSimulator --headless --port 50010), then:
    python3 examples/python/square.py
"""

import math

from orvex import Simulator

SIDE = 0.5  # world units


def heading_change(start: float, now: float) -> float:
    """Degrees turned counter-clockwise from `start` to `now`, -180 .. 180."""
    return (now - start + 180.0) % 360.0 - 180.0


with Simulator() as sim:
    rover = sim.add_robot(type=0)
    for side in range(4):
        start = rover.poll()
        rover.move("forward")
        while True:
            here = rover.poll()
            if math.hypot(here.x - start.x, here.y - start.y) >= SIDE or here.collision:
                break
        rover.move("left")
        while heading_change(start.heading, rover.poll().heading) < 90.0:
            pass
        rover.move("stop")
        print(f"side {side + 1} done at ({here.x:.2f}, {here.y:.2f})")
