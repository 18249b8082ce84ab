"""Avoid the walls with three infra-red sensors: drive while the way is free, turn away from
what a ray sees, and keep turning the same way until all three rays are free.

    python3 examples/python/walls.py [SECONDS]
"""

import sys

from orvex import Simulator

seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 60.0

with Simulator() as sim:
    rover = sim.add_robot(type=0)
    front = rover.add_ir(range=0.35, angle=0.0)
    left = rover.add_ir(range=0.3, angle=40.0)
    right = rover.add_ir(range=0.3, angle=-40.0)
    end = sim.time() + seconds
    turning = None
    while sim.time() < end:
        seen = rover.poll()
        if not (seen[front] or seen[left] or seen[right]):
            turning = None
        elif turning is None:
            turning = "right" if seen[left] else "left"
        rover.move(turning or "forward")
    rover.move("stop")
