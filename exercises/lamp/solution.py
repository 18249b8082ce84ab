"""Reference solution of the exercise lamp, in Python: drive along the road until the light
sensor at the robot's centre is in the lamp's light, turn a quarter to the left on the spot
and drive 0.9 units up into the driveway.

    python3 exercises/lamp/solution.py   (the simulator from ORVEX_HOST, ORVEX_PORT)
"""

from orvex import Robot, Simulator


def drive_for(sim: Simulator, robot: Robot, forward: float, turn: float, seconds: float) -> None:
    robot.drive(forward, turn)
    end = sim.time() + seconds
    while sim.time() < end:
        pass
    robot.drive(0.0, 0.0)


with Simulator() as sim:
    moth = sim.add_robot(type=0)
    eye = moth.add_light_sensor(distance=0.0, angle=0.0)
    moth.drive(0.15, 0.0)
    while not moth.poll()[eye]:
        pass
    moth.drive(0.0, 0.0)
    print(f"lamp: in the light at x = {moth.last_reading.x:.2f}")
    drive_for(sim, moth, 0.0, 30.0, 3.0)
    drive_for(sim, moth, 0.15, 0.0, 6.0)
