"""Reference solution of the exercise collect, in Python: drive to the middle of each item
in turn, turning towards it by its bearing (math.atan2); the items collected come back as
events with creator 1.

    python3 exercises/collect/solution.py   (the simulator from ORVEX_HOST, ORVEX_PORT)
"""

import math

from orvex import Simulator

# The items' lower left corners plus half their size.
ITEMS = [(-1.45, 1.25), (0.05, 1.55), (1.55, 1.25), (1.55, -1.15), (-1.45, -1.15)]

with Simulator() as sim:
    picker = sim.add_robot(type=0)
    front = picker.add_ir(range=0.3, angle=0.0)
    collected = 0
    for tx, ty in ITEMS:
        while True:
            here = picker.poll()
            distance = math.hypot(tx - here.x, ty - here.y)
            if distance < 0.08:
                break
            bearing = math.degrees(math.atan2(ty - here.y, tx - here.x))
            diff = (bearing - here.heading + 180.0) % 360.0 - 180.0
            if here[front]:
                picker.drive(0.0, 90.0)
            else:
                speed = 0.2 if abs(diff) < 30.0 and distance > 0.3 else 0.08
                picker.drive(speed, max(-60.0, min(60.0, 3.0 * diff)))
        collected += sum(1 for event in picker.events() if event.creator == 1)
        print(f"collect: {collected} items so far")
    picker.drive(0.0, 0.0)
