"""Reference solution of the exercise walls, in Python: drive by way of three points that
lead round the wall and the box to the goal, turning towards each point by its bearing
(math.atan2), and away from a wall the infra-red ray sees ahead.

    python3 exercises/walls/solution.py   (the simulator from ORVEX_HOST, ORVEX_PORT)
"""

import math

from orvex import Simulator

POINTS = [(-0.3, 1.5), (0.8, 1.5), (1.0, 0.3), (1.8, 0.0)]

with Simulator() as sim:
    scout = sim.add_robot(type=0)
    front = scout.add_ir(range=0.3, angle=0.0)
    for k, (tx, ty) in enumerate(POINTS):
        while True:
            here = scout.poll()
            distance = math.hypot(tx - here.x, ty - here.y)
            if distance < 0.08:
                break
            bearing = math.degrees(math.atan2(ty - here.y, tx - here.x))
            diff = (bearing - here.heading + 180.0) % 360.0 - 180.0
            if here[front]:
                scout.drive(0.0, 90.0)  # a wall ahead: turn away on the spot
            else:
                speed = 0.2 if abs(diff) < 30.0 and distance > 0.3 else 0.08
                scout.drive(speed, max(-60.0, min(60.0, 3.0 * diff)))
        print(f"walls: reached point {k}")
    scout.drive(0.0, 0.0)
