"""Reference solution of the exercise radar, in Python: turn the IR360 ray round in steps
of 15 degrees, find the directions in which it sees no wall (the door), turn the robot
towards the middle of them and drive out 1.2 units.

    python3 exercises/radar/solution.py   (the simulator from ORVEX_HOST, ORVEX_PORT)
"""

import math

from orvex import Robot, Simulator


def wait(sim: Simulator, seconds: float) -> None:
    end = sim.time() + seconds
    while sim.time() < end:
        pass


def face(robot: Robot, target: float) -> None:
    """Turns left until the heading is within a degree of `target` (degrees)."""
    robot.drive(0.0, 30.0)
    while abs((target - robot.poll().heading + 180.0) % 360.0 - 180.0) >= 1.0:
        pass
    robot.drive(0.0, 0.0)


with Simulator() as sim:
    radar = sim.add_robot(type=0)
    ray = radar.add_turning_ir(range=0.9, angle=0.0)
    start = radar.poll()
    free = []
    for angle in range(0, 360, 15):
        ray.set_target(float(angle))
        wait(sim, 0.3)  # the ray turns about 100 degrees per second
        if not radar.poll()[ray]:
            free.append(angle)
    print(f"radar: free from {free[0]} to {free[-1]} degrees")
    face(radar, start.heading + (free[0] + free[-1]) / 2.0)
    ray.set_target(0.0)
    radar.drive(0.15, 0.0)
    here = radar.poll()
    while math.hypot(here.x - start.x, here.y - start.y) < 1.2:
        here = radar.poll()
    radar.drive(0.0, 0.0)
    print(f"radar: out at ({here.x:.2f}, {here.y:.2f})")
