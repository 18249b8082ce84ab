"""Reference solution of the exercise park, in Python: face east, drive until x is 1.6,
face north, drive until y is 1.35, stop.

    python3 exercises/park/solution.py   (the simulator from ORVEX_HOST, ORVEX_PORT)
"""

from orvex import Robot, Simulator


def face(robot: Robot, target: float) -> None:
    """Turns left until the heading is within a degree of `target` (degrees)."""
    robot.drive(0.0, 30.0)
    while abs((target - robot.poll().heading + 180.0) % 360.0 - 180.0) >= 1.0:
        pass
    robot.drive(0.0, 0.0)


with Simulator() as sim:
    car = sim.add_robot(type=0)
    face(car, 0.0)
    car.drive(0.15, 0.0)
    while car.poll().x <= 1.6:
        pass
    face(car, 90.0)
    car.drive(0.15, 0.0)
    while car.poll().y <= 1.35:
        pass
    car.drive(0.0, 0.0)
    here = car.poll()
    print(f"park: parked at ({here.x:.2f}, {here.y:.2f}) after {sim.time():.1f} seconds")
