"""Follow the floor line with two line sensors just ahead of the robot, one on each side:
steer towards the side that sees the line, drive straight while both or neither do.

    python3 examples/python/line.py [SECONDS]
"""

import sys

from orvex import Simulator

seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 60.0

with Simulator() as sim:
    rover = sim.add_robot(type=0)
    left = rover.add_line_sensor(distance=0.15, angle=20.0)
    right = rover.add_line_sensor(distance=0.15, angle=-20.0)
    end = sim.time() + seconds
    while sim.time() < end:
        seen = rover.poll()
        if seen[left] and not seen[right]:
            rover.drive(0.09, 25.0)
        elif seen[right] and not seen[left]:
            rover.drive(0.09, -25.0)
        else:
            rover.drive(0.15, 0.0)
        if seen.track_collision:
            rover.move("backward")
            rover.poll()
    rover.move("stop")
